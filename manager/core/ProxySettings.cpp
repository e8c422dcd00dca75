// SPDX-License-Identifier: GPL-3.0-or-later
#include "manager/core/ProxySettings.h"

#include <QRegularExpression>

// Turns a system proxy text into host and port, and fits the stored proxy settings to their mode.
ProxyAddress ParseSystemProxy(const QString& value) {
    static const QRegularExpression leadingScheme("^[A-Za-z][A-Za-z0-9+.-]*://");
    static const QRegularExpression trailingSlashes("/+$");
    QString text = value.trimmed().remove(leadingScheme).remove(trailingSlashes);
    const qsizetype http = text.indexOf("http=");
    // The 5 skips "http=". An "https=" entry does not match, because of its "s":
    // "https=a:1;http=b:2" gives "b:2".
    if (http >= 0) text = text.mid(http + 5).section(';', 0, 0);

    ProxyAddress address;
    // Lets a bare host pass the number check below with port 0; "host:" leaves an empty port text
    // and gives no proxy.
    QString portText = "0";
    const qsizetype colon = text.indexOf(':');
    if (colon >= 0) {
        portText = text.mid(colon + 1);
        text.truncate(colon);
    }
    bool isNumber = false;
    address.port = portText.toInt(&isNumber);
    if (!isNumber) return {};
    address.server = text;
    return address;
}

ProxyAddress ReadSystemProxy(const EnvironmentLookup& environment) {
    for (const char* name : {"http_proxy", "HTTP_PROXY"}) {
        const QString value = environment(name);
        // The first value that is not empty decides, even if it parses to no proxy.
        if (!value.isEmpty()) return ParseSystemProxy(value);
    }
    return {};
}

void ApplyProxyMode(ProxySettings& settings, const ProxyAddress& system) {
    switch (static_cast<ProxyMode>(settings.mode)) {
        case ProxyMode::None:
            settings = ProxySettings{settings.mode, {}, 80, {}, {}};
            break;
        case ProxyMode::System:
            settings = ProxySettings{settings.mode, system.server, system.port, {}, {}};
            break;
        case ProxyMode::Manual:
            break;
    }
}
