// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The manager's language engine: loads the language module (cmlang.lng, see LanguageFile), reads
// its list of languages (text 0), keeps the current language and gives texts by number. A
// language's texts lie at its base + n, where n is a control's Tag or a text number. Owned by
// the program for its whole run; used on the main thread only. Failures are reported through
// the error reporter (a message box in the program) in the fixed English texts below, and the
// engine goes on with the texts it has.
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class LanguageModule {
  public:
    using ErrorReporter = std::function<void(const QString& message)>;

    static inline const QString ModuleMissing = "Source Dll not Found!";
    static inline const QString ModuleUnreadable = "Error reading from language DLL.";
    static inline const QString LanguageEntryBroken = "Error reading languages.";

    // What "#13" in a text becomes.
    static constexpr QChar LineBreak = u'\n';
    // The language number when there is no current language (English).
    static constexpr int DefaultLanguageId = 9;

    explicit LanguageModule(ErrorReporter reportError = {});

    // Loads the module at path; an empty path means the program's own texts, which hold none.
    void SetSource(const QString& path);
    const QString& Source() const { return source_; }
    bool IsLoaded() const { return loaded_; }

    // Makes the language with this primary language number current, else the first one.
    void SelectUserLanguage(int primaryLanguageNumber);

    int CurrentLanguage() const { return current_; }
    // Accepts only an index of a listed language; anything else is ignored.
    void SetCurrentLanguage(int index);
    int LanguageCount() const { return static_cast<int>(languages_.size()); }
    QString CurLanguageName() const;
    int CurLanguageID() const;
    // The language number as two upper-case hexadecimal digits ("07").
    QString CurLanguageIDStr() const;
    int IndexOfLangID(int languageNumber) const;
    QString LanguageById(int index) const;

    // Text base + id of the current language with its marks handled; empty when there is no
    // module, no current language or no such text.
    QString TranslateStr(int id) const;
    // Text base + index without its "{HINT}" part; oldCaption when that is empty.
    QString GetCaption(int index, const QString& oldCaption) const;
    // The hint that text base + tag names after "{HINT}"; empty when it names none.
    QString GetHint(int tag) const;

  private:
    struct Language {
        QString name;
        int number = DefaultLanguageId;
        int base = 0;
    };

    void ReadLanguageList();
    Language TakeListEntry(QString& rest);
    bool HasCurrentLanguage() const;
    // Text base + n of the current language as stored, without its marks handled.
    QString StoredText(int n) const;
    QString WithMarksHandled(const QString& text) const;
    void Report(const QString& message) const;

    ErrorReporter reportError_;
    QString source_;
    bool loaded_ = false;
    QHash<int, QString> strings_;
    QString languageList_;
    std::vector<Language> languages_;
    int current_ = -1;
};
