// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The manager's proxy settings for the update check, and the system's proxy as the http_proxy
// (or HTTP_PROXY) environment value gives it.
#include <QString>

#include "manager/core/UserLanguage.h"

enum class ProxyMode { None = 0, Manual = 1, System = 2 };

struct ProxySettings {
    int mode = static_cast<int>(ProxyMode::System);
    QString server;
    int port = 80;
    QString user;
    QString password;
};

// A proxy host and port; an empty server means none.
struct ProxyAddress {
    QString server;
    int port = 0;
};

// Reads a proxy value: a leading scheme ("http://") and trailing "/" are dropped; of a list such
// as "http=host:3128;https=host:3129" only the http part counts; "host:port" is split at the
// first ":", a bare host has port 0; a port that is not a number gives no proxy.
ProxyAddress ParseSystemProxy(const QString& value);

// http_proxy, else HTTP_PROXY; no proxy when neither is set.
ProxyAddress ReadSystemProxy(const EnvironmentLookup& environment = ProcessEnvironment);

// Makes the settings match their mode: none clears server, user name and password and sets port
// 80; system takes server and port from the system and clears user name and password; manual
// keeps what was typed.
void ApplyProxyMode(ProxySettings& settings, const ProxyAddress& system);
