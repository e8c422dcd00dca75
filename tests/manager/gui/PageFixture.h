// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a page needs around it in a test: a session over fake transports, scripted prompts and
// a language module without texts (controls keep their own texts).
#include <chrono>

#include "manager/core/LanguageModule.h"
#include "manager/core/ManagerSession.h"
#include "tests/manager/core/FakePrompts.h"
#include "tests/manager/core/FakeTransport.h"
#include "tests/manager/gui/WidgetActions.h"

namespace vnt::manager::test {

struct PageFixture {
    PageFixture() { connection.SetReconnectInterval(std::chrono::milliseconds(10)); }

    // Connects the session to the location; the fake server accepts.
    FakeTransport* Connected(const QString& location) {
        session.ConnectPipe(location, true);
        FakeTransport* transport = transports.Last();
        transport->Deliver("VNTPIPE 1 OK");
        return transport;
    }

    ManagerState& State() { return session.State(); }

    FakeTransports transports;
    AdminConnection connection{transports.Factory()};
    FakePrompts prompts;
    ManagerSession session{connection, prompts, QStringLiteral("8.1.0")};
    LanguageModule language;
};

}  // namespace vnt::manager::test
