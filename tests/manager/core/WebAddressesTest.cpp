// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "manager/core/WebAddresses.h"

// Checks that environment variables replace the addresses from WebAddresses, and that without a
// replacement the download page depends on the language number: 7 gives the /de/ page, 9 the /en/
// page.
class WebAddressesTest : public QObject {
    Q_OBJECT

  private slots:
    // QtTest calls this after each test function; the environment belongs to the whole process, so
    // a replacement left set would reach the next test.
    void cleanup() {
        qunsetenv("VANTOR_DOWNLOAD_URL");
        qunsetenv("VANTOR_HELP_URL");
    }

    void downloadPageFollowsTheLanguageUnlessReplaced() {
        QVERIFY(WebAddresses::DownloadPage(7).contains("/de/"));
        QVERIFY(WebAddresses::DownloadPage(9).contains("/en/"));
        qputenv("VANTOR_DOWNLOAD_URL", "http://127.0.0.1:9/get");
        QCOMPARE(WebAddresses::DownloadPage(7), QString("http://127.0.0.1:9/get"));
        QCOMPARE(WebAddresses::DownloadPage(9), QString("http://127.0.0.1:9/get"));
    }

    void helpBaseAlwaysEndsInASlash() {
        qputenv("VANTOR_HELP_URL", "http://127.0.0.1:9/docs");
        QCOMPARE(WebAddresses::HelpBase(), QString("http://127.0.0.1:9/docs/"));
    }
};

QTEST_GUILESS_MAIN(WebAddressesTest)
#include "WebAddressesTest.moc"
