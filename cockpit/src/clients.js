// SPDX-License-Identifier: GPL-3.0-or-later
// The Clients tab: the server's known clients with their rights as switches, Block/Unblock,
// Remove for disconnected ones, the statistics switch and the totals; sorted by a column and
// filtered by a text. Kept current by the session's client events.
import { _, button, element, format, toggle } from "./dom.js";
import { showFailure } from "./notices.js";

function statusText(client, lockHolder) {
    if (client.blocked) return _("Blocked");
    if (!client.connected) return _("Disconnected");
    return client.id === lockHolder ? _("Editing the phrase file") : _("Connected");
}

function fileText(client) {
    if (client.latest_file === null) return "";
    return client.latest_file ? _("current") : _("outdated");
}

// Workstations report their savings as text; the totals add what reads as a number.
function total(clients, key) {
    const sum = clients.reduce((all, client) => all + (Number.parseFloat(client[key]) || 0), 0);
    return Number.isInteger(sum) ? String(sum) : sum.toFixed(2);
}

const columns = [
    { key: "status", title: () => _("Status"), value: (c, lock) => statusText(c, lock) },
    { key: "ip", fit: true, title: () => _("IP"), value: c => c.ip },
    { key: "id", title: () => _("Computer name"), value: c => c.id },
    { key: "version", fit: true, title: () => _("Version"), value: c => c.version },
    { key: "write", fit: true, title: () => _("Write"), value: c => (c.write ? 1 : 0) },
    { key: "config", fit: true, title: () => _("Change"), value: c => (c.config ? 1 : 0) },
    { key: "time_saved", fit: true, title: () => _("Time Saved"), value: c => Number.parseFloat(c.time_saved) || 0 },
    { key: "money_saved", fit: true, title: () => _("Money Saved"), value: c => Number.parseFloat(c.money_saved) || 0 },
    { key: "file", fit: true, title: () => _("File"), value: c => fileText(c) },
];

export class ClientsView {
    constructor(session) {
        this.session = session;
        this.clients = new Map();
        this.lockHolder = null;
        this.sort = { key: "id", ascending: true };
        this.filter = document.getElementById("client-filter");
        this.filter.addEventListener("input", () => this.render());
        this.statistics = document.getElementById("statistics");
        this.statistics.addEventListener("change", () => this.setStatistics(this.statistics.checked));

        session.on("clients", message => {
            this.clients = new Map(message.clients.map(client => [client.id, client]));
            this.render();
        });
        const update = message => {
            this.clients.set(message.client.id, message.client);
            this.render();
        };
        session.on("client_added", update);
        session.on("client_changed", update);
        session.on("client_removed", message => {
            this.clients.delete(message.id);
            this.render();
        });
        session.on("file", message => {
            this.lockHolder = message.locked_by;
            this.render();
        });
        session.on("settings", message => {
            this.statistics.checked = message.settings.dostats;
        });
    }

    run(command, args) {
        return this.session.request(command, args).catch(showFailure);
    }

    setStatistics(enabled) {
        this.run("statistics", { enabled });
    }

    visibleClients() {
        const needle = this.filter.value.trim().toLowerCase();
        const column = columns.find(c => c.key === this.sort.key);
        const value = client => column.value(client, this.lockHolder);
        return [...this.clients.values()]
                .filter(c => !needle || [c.id, c.ip, c.version].some(text => text.toLowerCase().includes(needle)))
                .sort((a, b) => {
                    const [x, y] = [value(a), value(b)];
                    const order = typeof x === "number" ? x - y : String(x).localeCompare(String(y), undefined, { numeric: true });
                    return this.sort.ascending ? order : -order;
                });
    }

    header() {
        return columns.map(column => {
            const current = this.sort.key === column.key;
            const sortBy = () => {
                this.sort = { key: column.key, ascending: current ? !this.sort.ascending : true };
                this.render();
            };
            const arrow = current ? (this.sort.ascending ? " \u25b2" : " \u25bc") : "";
            const classes = ["pf-c-table__sort", current && "pf-m-selected", column.fit && "pf-m-fit-content"].filter(Boolean);
            return element("th", { className: classes.join(" "), "aria-sort": current ? (this.sort.ascending ? "ascending" : "descending") : "none" },
                           element("button", { type: "button", className: "pf-c-table__button", onclick: sortBy, "data-sort": column.key },
                                   element("span", { className: "pf-c-table__text" }, column.title() + arrow)));
        }).concat(element("th", { className: "pf-m-fit-content" }, ""));
    }

    row(client) {
        const right = name => toggle("", client[name], enabled =>
            this.run(enabled ? "grant" : "revoke", { right: name, client: client.id }),
        { "aria-label": `${name} ${client.id}`, "data-right": name, disabled: client.blocked });
        const actions = [
            client.blocked
                ? button(_("Unblock"), () => this.run("unblock", { client: client.id }), "secondary", { "data-action": "unblock" })
                : button(_("Block"), () => this.run("block", { client: client.id }), "secondary", { "data-action": "block" }),
            !client.connected
                ? button(_("Remove"), () => this.run("remove", { client: client.id }), "link", { "data-action": "remove" })
                : null,
        ];
        const cells = [
            statusText(client, this.lockHolder), client.ip, client.id, client.version, right("write"), right("config"),
            client.time_saved, client.money_saved, fileText(client),
        ];
        return element("tr", { "data-client": client.id },
                       cells.map((cell, index) => element("td", { "data-label": columns[index].title(), className: columns[index].fit ? "pf-m-fit-content" : undefined }, cell)),
                       element("td", { className: "pf-m-fit-content" }, element("div", { className: "vantor-actions" }, actions)));
    }

    render() {
        document.getElementById("client-head").replaceChildren(...this.header());
        const visible = this.visibleClients();
        document.getElementById("client-rows").replaceChildren(...visible.map(client => this.row(client)));
        document.getElementById("client-empty").hidden = this.clients.size > 0;
        const all = [...this.clients.values()];
        const connected = all.filter(client => client.connected).length;
        document.getElementById("client-totals").replaceChildren(
            element("span", {}, `${_("Clients connected:")} ${connected} / ${all.length}`),
            element("span", { className: "vantor-totals" },
                    format(_("Total time saved: %s    Total money saved: %s"), total(all, "time_saved"), total(all, "money_saved"))));
    }
}
