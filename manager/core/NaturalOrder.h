// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The order in which the client list sorts texts: runs of digits compare by their value, so
// "10.0.0.9" comes before "10.0.0.10" and "8.0.99" before "8.0.118"; everything else compares
// by character, ignoring case. Independent of the locale, so the order is the same on every
// desktop.
#include <QString>

// Negative when left comes first, zero when the texts sort alike, positive otherwise.
int NaturalCompare(const QString& left, const QString& right);
