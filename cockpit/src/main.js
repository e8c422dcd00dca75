// SPDX-License-Identifier: GPL-3.0-or-later
// Wires the page: one admin session to the server's admin socket (the system's, or the one the
// page's URL names with ?pipe=), the four tabs and the connection problem.
import { AdminSession, socketFromOptions } from "./session.js";
import { ClientsView } from "./clients.js";
import { SettingsView } from "./settings.js";
import { PhraseFileView } from "./phrasefile.js";
import { LogView } from "./log.js";
import { hideProblem, showProblem } from "./problem.js";
import { _, format } from "./dom.js";

// Notices belong to the tab they were given on; the log scrolls once it can be laid out.
function selectTab(name) {
    document.getElementById("notice-area").replaceChildren();
    for (const item of document.querySelectorAll("#tabs .pf-c-tabs__item"))
        item.classList.toggle("pf-m-current", item.dataset.tab === name);
    for (const panel of document.querySelectorAll(".vantor-panel"))
        panel.hidden = panel.dataset.panel !== name;
    document.dispatchEvent(new CustomEvent("vantor-tab-shown", { detail: name }));
}

function wireTabs() {
    for (const item of document.querySelectorAll("#tabs .pf-c-tabs__item"))
        item.querySelector("button").addEventListener("click", () => selectTab(item.dataset.tab));
}

function serverLine(server, settings) {
    const running = server.running && server.tcp_ok !== false ? _("Listening on TCP port") : _("Not listening on TCP port");
    return `${format(_("Vantor Server %s"), server.version)} \u2014 ${running} ${settings?.port ?? ""}`;
}

function start() {
    cockpit.translate();
    document.documentElement.lang = cockpit.language;
    wireTabs();
    const session = new AdminSession(socketFromOptions(cockpit.location.options));
    new ClientsView(session);
    new SettingsView(session);
    new PhraseFileView(session);
    new LogView(session);
    let server = null, settings = null;
    const showServer = () => {
        if (server) document.getElementById("server-line").textContent = serverLine(server, settings);
    };
    session.on("server", message => { server = message; showServer(); });
    session.on("settings", message => { settings = message.settings; showServer(); });
    session.on("snapshot_complete", () => {
        hideProblem();
        document.body.dataset.connected = "true";
    });
    session.on("failure", error => {
        document.body.dataset.connected = "false";
        showProblem(error, () => session.start());
    });
    session.start();
}

start();
