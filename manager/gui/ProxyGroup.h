// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The proxy settings of the update check on the Server page: the system's proxy (http_proxy,
// shown read-only) or one typed by hand, whose fields go into the settings at every keystroke.
// The settings belong to the window, which loads and saves them. Main thread only.
#include <QGroupBox>

#include "manager/core/ProxySettings.h"

class QFormLayout;
class QLineEdit;
class QRadioButton;

namespace vnt::manager {

class StdSpinEdit;

class ProxyGroup : public QGroupBox {
    Q_OBJECT
  public:
    explicit ProxyGroup(ProxySettings& proxy, QWidget* parent = nullptr);

    // Shows the settings (after loading): mode 1 is the manual proxy, any other the system's,
    // which then replaces server and port with the system's values.
    void ShowProxy();

  private:
    QLineEdit* AddLineEdit(QFormLayout& form, const char* name, const char* labelName,
                           const QString& caption, int tag);
    void ApplyChoice();
    void ShowFields();

    ProxySettings& proxy_;
    QRadioButton* systemRadio_ = nullptr;
    QRadioButton* manualRadio_ = nullptr;
    QWidget* fields_ = nullptr;
    QLineEdit* server_ = nullptr;
    StdSpinEdit* port_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
};

}  // namespace vnt::manager
