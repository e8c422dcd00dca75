// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The form the pages and dialogs use for captioned fields: captions right-aligned to a common
// edge beside their fields; text fields take the width, numbers and buttons keep their natural
// width.
#include <QFormLayout>

namespace vnt::manager {

inline QFormLayout* MakeCaptionForm(QWidget* parent = nullptr) {
    auto* form = new QFormLayout(parent);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    return form;
}

}  // namespace vnt::manager
