// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The configuration wizard that leads a new administrator to a working server: page 1 asks for
// the server location (with a network search), page 2 for a free TCP port (its Search closes
// the wizard with kRetry, for the free-port search), page 3 reports the free port found, page
// 4 the success. The caller prepares a page, shows the wizard modally and reads its result:
// Accepted (Next), kBack (Back), kRetry, or Rejected (Cancel, or the window closed). Main
// thread only.
#include <QDialog>
#include <functional>

#include "manager/core/ConnectFailureMessage.h"
#include "manager/core/LanguageModule.h"
#include "manager/core/UserPrompts.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace vnt::manager {

class StdSpinEdit;

class ConfigWizard : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kBack = 2;
    static constexpr int kRetry = 4;
    enum PageNumber { kServerPage = 1, kPortPage, kPortFoundPage, kFinishPage };
    // Runs a server search behind its dialog: the dialog's result, found: the server found,
    // refused: why this computer's server would not let the search in (text 0: it did not
    // refuse).
    using ServerSearchRunner = std::function<int(QString& found, ConnectFailureMessage& refused)>;

    ConfigWizard(const LanguageModule& language, UserPrompts& prompts,
                 ServerSearchRunner searchServer, QWidget* parent = nullptr);

    // why: what the last attempt found there (nobody, another manager, a user outside the admin
    // group); the heading and the line under it say so.
    void MakeServerPage(const QString& server, const ConnectFailureMessage& why = {});
    // busyPort: the port the server could not open; port: the one proposed.
    void MakePortPage(int busyPort, int port);
    void MakePortFoundPage(int port);
    void MakeFinishPage();

    QString GetServer() const;
    // The port of page 2's field, page 3's found port, else the default port.
    int GetPort() const;
    int Page() const { return page_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QWidget* MakePicture();
    QWidget* MakeServerFrame();
    QWidget* MakePortFrame();
    QWidget* MakePortFoundFrame();
    QWidget* MakeFinishFrame();
    // A word-wrapped label; a heading is one in a larger bold font.
    QLabel* MakePrompt(QWidget* parent, const QString& text, const char* name, int tag);
    QLabel* MakeHeading(QWidget* parent, const QString& text, const char* name, int tag);
    void ShowPage(int page);
    void UpdateNext();
    void SearchServer();
    QString Text(int number) const { return language_.TranslateStr(number); }

    const LanguageModule& language_;
    UserPrompts& prompts_;
    ServerSearchRunner searchServer_;
    QStackedWidget* pages_ = nullptr;
    QLabel* serverHeading_ = nullptr;
    QLabel* serverFailure_ = nullptr;
    QLineEdit* server_ = nullptr;
    QLabel* portHeading_ = nullptr;
    StdSpinEdit* port_ = nullptr;
    QLabel* foundHeading_ = nullptr;
    QLabel* finishText_ = nullptr;
    QPushButton* back_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* cancel_ = nullptr;
    int page_ = kServerPage;
    int busyPort_ = 0;
    int lastPort_ = 0;
};

}  // namespace vnt::manager
