// SPDX-License-Identifier: GPL-3.0-or-later
// One "vntadmin session" spawned as the logged-in user: requests go to its standard input as
// JSON lines, answers come back by id, events are dispatched to listeners by kind. The admin
// channel itself is vntadmin's business; this file only speaks its JSON lines.

// Where the admin socket is when the page's URL names none.
export const SYSTEM_SOCKET = null;

// Only an absolute path is passed on, and only as the value of --pipe: the page's URL can
// point vntadmin at another socket but never make Cockpit run anything else.
export function socketFromOptions(options) {
    const pipe = options.pipe;
    if (typeof pipe !== "string" || !pipe.startsWith("/") || /[\0-\x1f]/.test(pipe)) return SYSTEM_SOCKET;
    return pipe;
}

export function sessionCommand(socket) {
    const command = ["vntadmin"];
    if (socket) command.push("--pipe", socket);
    command.push("session");
    return command;
}

export class AdminSession {
    constructor(socket) {
        this.socket = socket;
        this.listeners = new Map();
        this.pending = new Map();
        this.nextId = 1;
        this.buffer = "";
        this.process = null;
    }

    on(kind, listener) {
        if (!this.listeners.has(kind)) this.listeners.set(kind, []);
        this.listeners.get(kind).push(listener);
    }

    emit(kind, message) {
        for (const listener of this.listeners.get(kind) || []) listener(message);
    }

    start() {
        this.failed = false;
        this.process = cockpit.spawn(sessionCommand(this.socket), { err: "message" });
        this.process.stream(data => this.receive(data));
        this.process.then(() => this.ended(null)).catch(problem => this.ended(problem));
        this.process.input("", true);
    }

    stop() {
        if (this.process) this.process.close();
        this.process = null;
    }

    receive(data) {
        this.buffer += data;
        let end;
        while ((end = this.buffer.indexOf("\n")) >= 0) {
            const line = this.buffer.slice(0, end);
            this.buffer = this.buffer.slice(end + 1);
            if (line.trim() !== "") this.dispatch(JSON.parse(line));
        }
    }

    dispatch(message) {
        if (message.error) {
            this.failed = true;
            this.emit("failure", message.error);
        } else if (message.event === "connection_lost") {
            this.failed = true;
            this.emit("failure", message.error);
        } else if (message.event) {
            this.emit(message.event, message);
        } else if (this.pending.has(message.id)) {
            const { resolve, reject } = this.pending.get(message.id);
            this.pending.delete(message.id);
            if (message.ok) resolve(message.result || {});
            else reject(message.error);
        }
    }

    // The process ended: a missing vntadmin is Cockpit's "not-found"; any other end that
    // vntadmin did not explain itself is a lost connection.
    ended(problem) {
        this.process = null;
        for (const { reject } of this.pending.values())
            reject({ reason: "connection_lost", message: cockpit.gettext("The connection to the server was lost.") });
        this.pending.clear();
        if (this.failed) return;
        if (problem && problem.problem === "not-found") this.emit("failure", { reason: "vntadmin_missing" });
        else this.emit("failure", { reason: "connection_lost", message: problem ? cockpit.message(problem) : "" });
    }

    request(command, args) {
        const id = this.nextId++;
        return new Promise((resolve, reject) => {
            if (!this.process) {
                reject({ reason: "connection_lost", message: cockpit.gettext("Not connected") });
                return;
            }
            this.pending.set(id, { resolve, reject });
            this.process.input(JSON.stringify({ id, command, args: args || {} }) + "\n", true);
        });
    }
}
