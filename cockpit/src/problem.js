// SPDX-License-Identifier: GPL-3.0-or-later
// Why the page cannot reach the server, and what to do, in the words vntadmin and the
// manager use: each failure reason of vntadmin maps to a title, a text and, where there is
// one, the command that puts it right or vntadmin's own account of what it found.
import { _, button, element } from "./dom.js";

// Failures only an administrator can end: trying again would end the same way.
const lasting = new Set(["not_allowed", "not_trusted", "vntadmin_missing"]);

function explain(error) {
    switch (error.reason) {
    case "not_allowed":
        return [_("You are not allowed to administer the Vantor Server"),
            _("Only members of the server's admin group may administer it. An administrator adds you with the command below; then log out of Cockpit and in again."),
            error.hint];
    case "busy":
        return [_("Another manager is connected"),
            _("The server lets one manager at a time administer it. Close the other Client Manager or vntadmin session, then try again.")];
    case "no_server":
        return [_("The Vantor Server is not running"), _("Start it with the command below, then try again."), error.hint];
    case "vntadmin_missing":
        return [_("vntadmin is not installed"),
            _("This page administers the server through vntadmin. Install it with the command below."),
            "sudo apt install vantor-tools"];
    case "not_trusted":
        return [_("The admin socket is not trusted"),
            _("The page did not use the server's admin socket: it may belong to another user of this computer, who could read what the page sends. An administrator should check who made it."),
            null, error.message];
    default:
        return [_("Connection error"), error.message || _("The connection to the server was lost.")];
    }
}

export function showProblem(error, retry) {
    const [title, text, command, detail] = explain(error || {});
    const area = document.getElementById("problem");
    area.hidden = false;
    area.replaceChildren(element("div", { className: "pf-c-empty-state", id: "problem-state", "data-reason": error?.reason ?? "" },
        element("div", { className: "pf-c-empty-state__content" },
                element("h2", { className: "pf-c-title pf-m-lg" }, title),
                element("div", { className: "pf-c-empty-state__body" }, text),
                command ? element("pre", { className: "vantor-command", id: "problem-command" }, command) : null,
                detail ? element("p", { className: "vantor-problem-detail", id: "problem-detail" }, detail) : null,
                !lasting.has(error?.reason)
                    ? element("div", { className: "pf-c-empty-state__primary" }, button(_("Try again"), retry, "primary", { id: "retry" }))
                    : null)));
    for (const panel of document.querySelectorAll(".vantor-panel")) panel.classList.add("vantor-unavailable");
}

export function hideProblem() {
    const area = document.getElementById("problem");
    area.hidden = true;
    area.replaceChildren();
    for (const panel of document.querySelectorAll(".vantor-panel")) panel.classList.remove("vantor-unavailable");
}
