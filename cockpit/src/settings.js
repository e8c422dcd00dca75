// SPDX-License-Identifier: GPL-3.0-or-later
// The Settings tab: ports, password, default rights, backups and log. Apply sends only what
// differs from the server's values; vntadmin puts them in the manager's order.
import { _, alert, button, element, format, toggle } from "./dom.js";
import { showFailure, showNotice } from "./notices.js";

// Each field: the setting it edits, how it shows, and how the form's value reads back.
const fields = [
    { name: "port", kind: "number", label: () => _("TCP port to use:"), min: 1, max: 65535 },
    { name: "udpport", kind: "number", label: () => _("UDP port to use:"), min: 1, max: 65535 },
    { name: "pass", kind: "password", label: () => _("New password:") },
    { name: "passmode", kind: "check", label: () => _("Users must enter password manually"), from: v => v === 1, to: on => (on ? 1 : 0) },
    { name: "defwrite", kind: "check", label: () => _("Write access for new clients") },
    { name: "defconfig", kind: "check", label: () => _("Configuration access for new clients") },
    { name: "dobackup", kind: "switch", label: () => _("Keep backups of the phrase file") },
    { name: "backupcount", kind: "number", label: () => _("Maximum number of backups to keep:"), min: 1, max: 1000 },
    { name: "dolog", kind: "switch", label: () => _("Write the server log") },
    { name: "logsize", kind: "number", label: () => _("Maximum size of the log (KB):"), min: 1, max: 1000000 },
];

export class SettingsView {
    constructor(session) {
        this.session = session;
        this.settings = null;
        this.server = null;
        this.inputs = new Map();
        this.form = document.getElementById("settings-form");
        this.form.addEventListener("submit", event => {
            event.preventDefault();
            this.apply();
        });
        session.on("settings", message => {
            this.settings = message.settings;
            this.render();
        });
        session.on("server", message => {
            this.server = message;
            this.renderPortState();
        });
        session.on("port_search", message => {
            this.portState.replaceChildren(alert("info", format(_("Trying port %s..."), message.trying)));
        });
    }

    shown(field) {
        const value = this.settings[field.name];
        return field.from ? field.from(value) : value;
    }

    control(field) {
        const id = `setting-${field.name}`;
        if (field.kind === "switch") {
            const label = toggle(field.label(), this.shown(field), null, { id, name: field.name });
            this.inputs.set(field.name, label.querySelector("input"));
            return element("div", { className: "pf-c-form__group" }, element("div", { className: "pf-c-form__group-label" }),
                           element("div", { className: "pf-c-form__group-control" }, label));
        }
        if (field.kind === "check") {
            const input = element("input", { className: "pf-c-check__input", type: "checkbox", id, name: field.name });
            input.checked = this.shown(field);
            this.inputs.set(field.name, input);
            return element("div", { className: "pf-c-form__group" }, element("div", { className: "pf-c-form__group-label" }),
                           element("div", { className: "pf-c-form__group-control" },
                                   element("div", { className: "pf-c-check" }, input,
                                           element("label", { className: "pf-c-check__label", for: id }, field.label()))));
        }
        const input = element("input", {
            className: "pf-c-form-control", id, name: field.name, type: field.kind,
            min: field.min, max: field.max, autocomplete: field.kind === "password" ? "new-password" : undefined,
            placeholder: field.kind === "password"
                ? (this.settings.password_set ? _("unchanged (a password is set)") : _("unchanged (no password set)"))
                : undefined,
        });
        input.value = field.kind === "password" ? "" : String(this.shown(field));
        this.inputs.set(field.name, input);
        return element("div", { className: "pf-c-form__group" },
                       element("div", { className: "pf-c-form__group-label" },
                               element("label", { className: "pf-c-form__label", for: id }, field.label())),
                       element("div", { className: "pf-c-form__group-control" }, input));
    }

    render() {
        if (!this.settings) return;
        this.inputs.clear();
        this.portState = element("div", { id: "port-state" });
        this.form.replaceChildren(...fields.slice(0, 2).map(f => this.control(f)), this.portState,
                                  ...fields.slice(2).map(f => this.control(f)),
                                  element("div", { className: "pf-c-form__group pf-m-action" },
                                          element("div", { className: "pf-c-form__actions" },
                                                  element("button", { type: "submit", className: "pf-c-button pf-m-primary", id: "settings-apply" }, _("Apply")))));
        this.renderPortState();
    }

    // When the server could not bind its TCP port, the free-port search is offered.
    renderPortState() {
        if (!this.portState || !this.server || !this.settings) return;
        if (this.server.tcp_ok !== false) {
            this.portState.replaceChildren();
            return;
        }
        this.portState.replaceChildren(alert("warning", format(_("Vantor Server could not open TCP port %s"), this.settings.port),
            element("p", {}, _("Please enter a free port or press Search to look for one.")),
            button(_("Search"), () => this.findFreePort(), "secondary", { id: "find-port" })));
    }

    findFreePort() {
        this.session.request("find_free_port", { from: this.settings.port })
                .then(result => {
                    this.inputs.get("port").value = String(result.port);
                    this.portState.replaceChildren(alert("success", format(_("New free port found: %s"), result.port),
                        element("p", {}, _("Press Apply to use this port."))));
                })
                .catch(showFailure);
    }

    changes() {
        const changed = {};
        for (const field of fields) {
            const input = this.inputs.get(field.name);
            if (field.kind === "password") {
                if (input.value !== "") changed.pass = input.value;
                continue;
            }
            const read = field.kind === "number" ? Number(input.value) : input.checked;
            const value = field.to ? field.to(read) : read;
            if (field.kind === "number" && !Number.isInteger(value)) throw new Error(format(_("%s is not a whole number."), field.label()));
            if (value !== this.settings[field.name]) changed[field.name] = value;
        }
        return changed;
    }

    apply() {
        let changed;
        try {
            changed = this.changes();
        } catch (error) {
            showFailure(error);
            return;
        }
        if (Object.keys(changed).length === 0) {
            showNotice("info", _("Nothing has changed."));
            return;
        }
        this.session.request("apply", { settings: changed })
                .then(result => {
                    this.settings = result.settings;
                    this.render();
                    showNotice("success", _("The settings have been applied."));
                })
                .catch(showFailure);
    }
}
