// Wires the page: one admin session to the server's admin socket (the system's, or the one the
// page's URL names with ?pipe=), the four tabs and the connection problem.
import { AdminSession, socketFromOptions } from "./session.js";
import { ClientsView } from "./clients.js";
import { SettingsView } from "./settings.js";
import { PhraseFileView } from "./phrasefile.js";
import { LogView } from "./log.js";
import { hideProblem, showProblem } from "./problem.js";
import { _, format } from "./dom.js";

function selectTab(name) {
    for (const item of document.querySelectorAll("#tabs .pf-c-tabs__item"))
        item.classList.toggle("pf-m-current", item.dataset.tab === name);
    for (const panel of document.querySelectorAll(".vantor-panel"))
        panel.hidden = panel.dataset.panel !== name;
}

function wireTabs() {
    for (const item of document.querySelectorAll("#tabs .pf-c-tabs__item"))
        item.querySelector("button").addEventListener("click", () => selectTab(item.dataset.tab));
}

function showServer(server) {
    const running = server.running ? _("Listening on TCP port") : _("Not listening on TCP port");
    document.getElementById("server-line").textContent =
        `${format(_("Vantor Server %s"), server.version)} \u2014 ${running}`;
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
    session.on("server", showServer);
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
