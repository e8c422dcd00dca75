// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/LanguageModule.h"

#include <QFile>
#include <QtGlobal>
#include <optional>

#include "manager/core/LanguageFile.h"

namespace {

// Turns one flat table of numbered strings into texts for several languages. SetSource fills the
// table, and ReadLanguageList cuts text 0 into entries of the form "name|base:number;". Every text
// lookup then goes through StoredText, which adds the wanted number to the current language's
// base, so switching languages only changes an index and reads no file. Marks are handled after
// the lookup, and the table keeps the texts as they were stored.
const QString HintMark = "{HINT}";
const QString AppNameMark = "%appname%";

// The text between two positions; empty when they are out of order, as a careless list has it.
QString Between(const QString& text, qsizetype after, qsizetype before) {
    if (after < 0 || before <= after) return {};
    return text.mid(after + 1, before - after - 1);
}

std::optional<int> ToNumber(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

LanguageModule::LanguageModule(ErrorReporter reportError) : reportError_(std::move(reportError)) {}

// Without a reporter the message goes to the Qt log; the "%s" keeps a percent sign in the message
// from being read as a format.
void LanguageModule::Report(const QString& message) const {
    if (reportError_)
        reportError_(message);
    else
        qWarning("%s", qPrintable(message));
}

void LanguageModule::SetSource(const QString& path) {
    // Stays false when the file cannot be opened, which makes StoredText answer with empty texts.
    loaded_ = false;
    strings_.clear();
    source_ = path;
    if (path.isEmpty()) {
        // The program carries no texts of its own: an empty list, as the own module gives.
        loaded_ = true;
        ReadLanguageList();
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Report(ModuleMissing);
        return;
    }
    const LanguageFileContent content = ParseLanguageFile(file.readAll());
    loaded_ = true;
    strings_ = content.strings;
    // readAll returns what it got even after a read error, so the error is asked for separately.
    // The texts that were read stay in use either way.
    if (content.damaged || file.error() != QFileDevice::NoError) Report(ModuleUnreadable);
    ReadLanguageList();
}

void LanguageModule::ReadLanguageList() {
    languageList_ = strings_.value(0);
    languages_.clear();
    QString rest = languageList_;
    // Each round removes the text up to and including a semicolon, so rest shrinks and the loop
    // ends. Text after the last semicolon is ignored.
    while (rest.contains('|') && rest.contains(';') && rest.contains(':')) {
        languages_.push_back(TakeListEntry(rest));
    }
    // A list that names no language leaves none current: there is no base to read texts from.
    current_ = languages_.empty() ? -1 : 0;
    if (!languageList_.isEmpty() && languages_.empty()) Report(ModuleUnreadable);
}

LanguageModule::Language LanguageModule::TakeListEntry(QString& rest) {
    const qsizetype bar = rest.indexOf('|'), colon = rest.indexOf(':'),
                    semicolon = rest.indexOf(';');
    Language language;
    language.name = rest.left(bar);
    // In "English|1000:9;" the bar is at 7, the colon at 12 and the semicolon at 14, which gives
    // base 1000 and number 9.
    language.number = ToNumber(Between(rest, colon, semicolon)).value_or(DefaultLanguageId);
    if (auto base = ToNumber(Between(rest, bar, colon))) {
        language.base = *base;
    } else {
        // The entry stays in the list with base 0, so the languages after it keep their index.
        Report(LanguageEntryBroken);
    }
    rest.remove(0, semicolon + 1);
    return language;
}

void LanguageModule::SelectUserLanguage(int primaryLanguageNumber) {
    const int index = IndexOfLangID(primaryLanguageNumber);
    // With an empty list SetCurrentLanguage ignores the 0 as well, and current_ stays -1.
    SetCurrentLanguage(index >= 0 ? index : 0);
}

void LanguageModule::SetCurrentLanguage(int index) {
    if (index >= 0 && index < LanguageCount()) current_ = index;
}

bool LanguageModule::HasCurrentLanguage() const {
    return current_ >= 0 && current_ < LanguageCount();
}

QString LanguageModule::CurLanguageName() const {
    return HasCurrentLanguage() ? languages_[current_].name : QString();
}

int LanguageModule::CurLanguageID() const {
    return HasCurrentLanguage() ? languages_[current_].number : DefaultLanguageId;
}

QString LanguageModule::CurLanguageIDStr() const {
    // Number 7 becomes "07" and 31 becomes "1F".
    return QString("%1").arg(CurLanguageID(), 2, 16, QChar('0')).toUpper();
}

int LanguageModule::IndexOfLangID(int languageNumber) const {
    for (int i = 0; i < LanguageCount(); ++i) {
        if (languages_[i].number == languageNumber) return i;
    }
    return -1;
}

QString LanguageModule::LanguageById(int index) const {
    return index >= 0 && index < LanguageCount() ? languages_[index].name : QString();
}

QString LanguageModule::StoredText(int n) const {
    if (!loaded_ || !HasCurrentLanguage()) return {};
    // With base 1000, n = 25 reads string 1025; value gives an empty text for a number that is not
    // there.
    return strings_.value(languages_[current_].base + n);
}

QString LanguageModule::WithMarksHandled(const QString& text) const {
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "##13" stands for a literal "#13" and has to be tested first: otherwise its second "#"
        // would start a line break. Adding 3 here and 1 in the loop header passes over all four
        // characters.
        if (QStringView(text).mid(i).startsWith(u"##13")) {
            result += "#13";
            i += 3;
        } else if (QStringView(text).mid(i).startsWith(u"#13")) {
            result += LineBreak;
            i += 2;
        } else {
            result += text[i];
        }
    }
    // The manager has no name of its own to put in texts.
    return result.replace(AppNameMark, QString());
}

QString LanguageModule::TranslateStr(int id) const {
    return WithMarksHandled(StoredText(id));
}

QString LanguageModule::GetCaption(int index, const QString& oldCaption) const {
    if (!HasCurrentLanguage()) return {};
    QString text = StoredText(index);
    const qsizetype hint = text.indexOf(HintMark);
    // A text that is nothing but a hint becomes empty here, and the caller gets oldCaption back.
    if (hint >= 0) text.truncate(hint);
    text = WithMarksHandled(text);
    return text.isEmpty() ? oldCaption : text;
}

QString LanguageModule::GetHint(int tag) const {
    const QString text = StoredText(tag);
    const qsizetype hint = text.indexOf(HintMark);
    if (hint < 0) return {};
    // The number is relative to the language's base too: "Save{HINT}40" with base 1000 leads to
    // text 1040. Anything but blanks around the number makes the conversion fail, and the hint is
    // empty.
    const auto hintNumber = ToNumber(text.mid(hint + HintMark.size()));
    return hintNumber ? TranslateStr(*hintNumber) : QString();
}
