// SPDX-License-Identifier: GPL-3.0-or-later
// The message boxes the manager asks with, offscreen: every question defaults to No, so that
// Enter never carries out what the administrator did not choose; Escape answers No; and with
// Qt's own translations installed the buttons speak the window's language.
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "manager/core/LanguageModule.h"
#include "manager/core/TextIds.h"
#include "manager/gui/MessageBoxPrompts.h"
#include "manager/gui/QtTranslations.h"

using namespace vnt::manager;

namespace {

// Runs the action on the next message box that opens, while it is open.
void WhenBoxShown(std::function<void(QMessageBox&)> action) {
    QTimer::singleShot(0, [action = std::move(action)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) qFatal("no message box open");
        action(*box);
    });
}

}  // namespace

class MessageBoxPromptsTest : public QObject {
    Q_OBJECT

  private slots:
    void questionsDefaultToNo_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("answer");
        QTest::newRow("Enter") << int(Qt::Key_Return) << false;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
        QTest::newRow("Y") << int(Qt::Key_Y) << true;
    }
    void questionsDefaultToNo() {
        QFETCH(int, key);
        LanguageModule language;
        language.SetSource(VANTOR_LANGUAGE_MODULE);
        language.SelectUserLanguage(LanguageModule::DefaultLanguageId);
        MessageBoxPrompts prompts(language);
        bool sawDefaultNo = false;
        WhenBoxShown([&](QMessageBox& box) {
            sawDefaultNo = box.defaultButton() == box.button(QMessageBox::No);
            QTest::keyClick(&box, Qt::Key(key));
        });
        QTEST(prompts.AskYesNoAbout(TextId::QuestionCaption, TextId::RestoreQuestion, {"today"}),
              "answer");
        QVERIFY(sawDefaultNo);
    }

    // Last: the translation stays installed for the rest of the process.
    void germanButtonsWithQtsTranslations() {
        QVERIFY2(InstallQtTranslations(*qApp, 7), "qtbase_de from qt6-translations-l10n");
        LanguageModule language;
        language.SetSource(VANTOR_LANGUAGE_MODULE);
        language.SelectUserLanguage(7);
        MessageBoxPrompts prompts(language);
        QStringList buttons;
        WhenBoxShown([&](QMessageBox& box) {
            for (QAbstractButton* button : box.buttons()) buttons << button->text();
            box.button(QMessageBox::No)->click();
        });
        QVERIFY(!prompts.AskYesNo(TextId::QuestionCaption, TextId::StartOnlyQuestion));
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"&Ja", "&Nein"}));
        WhenBoxShown([&](QMessageBox& box) {
            buttons = {box.button(QMessageBox::Ok)->text()};
            box.accept();
        });
        prompts.ShowMessage(TextId::NoticeCaption, TextId::PasswordRemoved);
        QCOMPARE(buttons, QStringList{"OK"});
        QVERIFY(!InstallQtTranslations(*qApp, 0));
    }
};

QTEST_MAIN(MessageBoxPromptsTest)
#include "MessageBoxPromptsTest.moc"
