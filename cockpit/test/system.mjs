// SPDX-License-Identifier: GPL-3.0-or-later
// What the browser test sets up on the machine, and takes down again: throw-away users and an
// admin group, a vntserver on loopback whose admin socket that group may use, workstations
// (vntclient), and cockpit-ws on loopback without TLS. Everything lives in one temporary folder.
import { execFileSync, spawn } from "node:child_process";
import { chmodSync, copyFileSync, cpSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { join } from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

export function run(program, args, options = {}) {
    return execFileSync(program, args, { encoding: "utf8", stdio: ["pipe", "pipe", "pipe"], ...options });
}

// Exit code and output, for programs whose failure is an answer.
export function attempt(program, args) {
    try {
        return { code: 0, output: run(program, args) };
    } catch (error) {
        return { code: error.status ?? -1, output: `${error.stdout ?? ""}${error.stderr ?? ""}` };
    }
}

export async function waitFor(what, check, timeoutMs = 15000) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
        const result = await check();
        if (result) return result;
        if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
        await sleep(100);
    }
}

export function freePort() {
    return new Promise((resolve, reject) => {
        const server = createServer();
        server.once("error", reject);
        server.listen(0, "127.0.0.1", () => {
            const { port } = server.address();
            server.close(() => resolve(port));
        });
    });
}

export class TestMachine {
    constructor({ vntserver, vntadmin, vntclient, dist }) {
        this.programs = { vntserver, vntadmin, vntclient };
        this.dist = dist;
        this.suffix = String(process.pid % 100000);
        this.group = `vntcg${this.suffix}`;
        this.member = `vntcm${this.suffix}`;
        this.outsider = `vntco${this.suffix}`;
        this.password = `Pw-${this.suffix}-${Math.random().toString(36).slice(2, 10)}`;
        this.children = [];
        this.users = [];
        this.root = mkdtempSync("/tmp/vantor-cockpit-");
        chmodSync(this.root, 0o755);
    }

    // A user with a password and the page in ~/.local/share/cockpit/vantor, where Cockpit's
    // bridge looks for the logged-in user's own packages.
    addUser(name, groups) {
        const home = join(this.root, "home", name);
        mkdirSync(join(this.root, "home"), { recursive: true });
        run("useradd", ["--create-home", "--home-dir", home, "--shell", "/bin/bash", ...(groups.length ? ["--groups", groups.join(",")] : []), name]);
        this.users.push(name);
        run("chpasswd", [], { input: `${name}:${this.password}\n` });
        const packages = join(home, ".local/share/cockpit");
        mkdirSync(packages, { recursive: true });
        cpSync(this.dist, join(packages, "vantor"), { recursive: true });
        run("chown", ["-R", `${name}:`, join(home, ".local")]);
    }

    createAccounts() {
        run("groupadd", [this.group]);
        this.groupCreated = true;
        this.addUser(this.member, [this.group]);
        this.addUser(this.outsider, []);
    }

    spawnChild(program, args, options = {}) {
        const child = spawn(program, args, { stdio: ["ignore", "pipe", "pipe"], ...options });
        child.output = "";
        child.stdout.on("data", data => { child.output += data; });
        child.stderr.on("data", data => { child.output += data; });
        this.children.push(child);
        return child;
    }

    // The server keeps root (--user root) and lets the throw-away group in. Its socket's folder
    // is made here, readable by all, so the server keeps its mode: the socket itself (0660,
    // root and the group) is then what tells the member from the outsider.
    async startServer() {
        this.tcpPort = await freePort();
        this.udpPort = await freePort();
        const data = join(this.root, "data"), documents = join(this.root, "documents");
        mkdirSync(data);
        mkdirSync(join(documents, "Vantor"), { recursive: true });
        mkdirSync(join(this.root, "run"), { mode: 0o755 });
        writeFileSync(join(documents, "Vantor/phrases.vtp"), "phrases of the office, first version\n");
        writeFileSync(join(data, "config.ini"), `[Network]\r\nPort=${this.tcpPort}\r\nUDPPort=${this.udpPort}\r\n`);
        this.pipe = join(this.root, "run/VantorPipe");
        this.server = this.spawnChild(this.programs.vntserver, ["--data-dir", data, "--documents-dir", documents, "--pipe", this.pipe,
            "--no-firewall", "--user", "root", "--admin-group", this.group]);
        await waitFor("the server's admin socket", () => this.admin("status").code === 0);
    }

    admin(...args) {
        return attempt(this.programs.vntadmin, ["--pipe", this.pipe, ...args]);
    }

    clientArgs(computer, user = "anna") {
        return ["--host", "127.0.0.1", "--port", String(this.tcpPort), "--workgroup", "OFFICE", "--computer", computer, "--user", user];
    }

    // Registers once and leaves: the server then knows the workstation, disconnected.
    workstation(computer, ...command) {
        return attempt(this.programs.vntclient, [...this.clientArgs(computer), ...command]);
    }

    // A workstation that stays connected, taking up every new file.
    connectedWorkstation(computer) {
        return this.spawnChild(this.programs.vntclient, [...this.clientArgs(computer), "watch", join(this.root, `${computer}.vtp`), "--interval", "1"]);
    }

    // cockpit-ws runs in a mount namespace of its own, where /usr/local/bin holds only a copy
    // of the vntadmin under test (the build folder may be closed to other users): the page
    // finds it on the PATH Cockpit gives the logged-in user's bridge, while the machine's own
    // folders stay as they are.
    async startCockpit() {
        this.cockpitPort = await freePort();
        const bin = join(this.root, "bin");
        mkdirSync(bin);
        copyFileSync(this.programs.vntadmin, join(bin, "vntadmin"));
        chmodSync(join(bin, "vntadmin"), 0o755);
        const ws = `exec runuser -u cockpit-wsinstance -- /usr/lib/cockpit/cockpit-ws --no-tls --port ${this.cockpitPort} --address 127.0.0.1`;
        this.cockpit = this.spawnChild("unshare", ["--mount", "--propagation", "private", "sh", "-c",
            `mount --bind "$0" /usr/local/bin && ${ws}`, bin]);
        await waitFor("cockpit-ws", async () => {
            try {
                return (await fetch(`http://127.0.0.1:${this.cockpitPort}/`)).status > 0;
            } catch {
                return false;
            }
        });
    }

    async stop() {
        for (const child of this.children.reverse()) if (child.exitCode === null) child.kill("SIGTERM");
        // The users' Cockpit sessions (and their vntadmin) end with cockpit-ws.
        await sleep(300);
        for (const user of this.users) attempt("userdel", ["--remove", "--force", user]);
        if (this.groupCreated) attempt("groupdel", [this.group]);
        rmSync(this.root, { recursive: true, force: true });
    }
}
