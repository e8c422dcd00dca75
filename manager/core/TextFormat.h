// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fills the arguments into a text of the language module. Such texts mark their arguments as
// "%s" (text) or "%d" (whole number), in order; "%%" stands for one "%". A mark without an
// argument left becomes empty; any other "%" stays as it is.
#include <QString>
#include <QStringList>

QString FormatText(const QString& format, const QStringList& arguments);
