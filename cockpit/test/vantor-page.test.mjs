// SPDX-License-Identifier: GPL-3.0-or-later
// The Vantor page in Cockpit against a real vntserver: logged in through Cockpit's form as a
// throw-away member of the server's admin group, the page's changes are checked with the real
// workstation client and vntadmin; an outsider sees why they may not administer it. With
// VANTOR_SCREENSHOT_DIR set, each tab is photographed in English and German.
import assert from "node:assert/strict";
import { chmodSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";
import { CockpitBrowser } from "./browser.mjs";
import { TestMachine, waitFor } from "./system.mjs";

const isRoot = process.getuid() === 0;
const screenshots = process.env.VANTOR_SCREENSHOT_DIR;
const skip = isRoot ? false : "needs root: it creates throw-away users and runs cockpit-ws as cockpit-wsinstance";
if (skip) console.log(`# SKIP the Vantor page's browser test ${skip}`);

const machine = isRoot ? new TestMachine({
    vntserver: process.env.VNTSERVER, vntadmin: process.env.VNTADMIN, vntclient: process.env.VNTCLIENT,
    dist: process.env.VANTOR_COCKPIT_DIST,
}) : null;
const tabs = ["clients", "settings", "phrases", "log"];
let member;

function clientRow(computer) {
    return member.frame.locator(`#client-rows tr[data-client$='\\\\${computer}\\\\anna']`);
}

// The workstation's own answer to CANWRITE, as vntclient status prints it.
function writeAccess(computer) {
    const { code, output } = machine.workstation(computer, "status");
    assert.equal(code, 0, output);
    const answer = /^write access: (yes|no)$/m.exec(output);
    assert.ok(answer, output);
    return answer[1] === "yes";
}

async function photograph(language) {
    if (!screenshots) return;
    mkdirSync(screenshots, { recursive: true });
    for (const name of tabs) {
        await member.tab(name);
        await sleep(300);
        await member.screenshot(join(screenshots, `cockpit-${name}-${language}.png`));
    }
    await member.tab("clients");
}

async function uploadVersion(computer, text) {
    const file = join(machine.root, "upload.vtp");
    writeFileSync(file, text);
    const { code, output } = machine.workstation(computer, "put", file);
    assert.equal(code, 0, output);
    await sleep(1100);  // backups are named by the second
}

before(async () => {
    if (skip) return;
    machine.createAccounts();
    await machine.startServer();
    machine.connectedWorkstation("ws1");
    assert.equal(machine.workstation("ws2", "status").code, 0);
    await uploadVersion("editor", "phrases, version A\n");
    await uploadVersion("editor", "phrases, version B\n");
    await machine.startCockpit();
    member = await CockpitBrowser.login({ port: machine.cockpitPort, user: machine.member, password: machine.password, locale: "en-US", pipe: machine.pipe });
}, { timeout: 60000 });

after(async () => {
    if (member) await member.close();
    if (machine) await machine.stop();
});

test("the server's clients appear", { skip }, async () => {
    await clientRow("ws1").waitFor({ timeout: 20000 });
    await clientRow("ws2").waitFor();
    await assert.doesNotReject(clientRow("ws1").locator("td", { hasText: "Connected" }).first().waitFor());
});

test("a workstation that registers while the page is open appears without a reload", { skip }, async () => {
    assert.equal(machine.workstation("late", "status").code, 0);
    await clientRow("late").waitFor({ timeout: 10000 });
});

test("revoking the write right in the page changes the workstation's answer", { skip }, async () => {
    assert.equal(writeAccess("ws2"), true);
    const write = clientRow("ws2").locator("input[data-right='write']");
    await waitFor("ws2 disconnected in the page", async () => !(await write.isDisabled()) && (await write.isChecked()));
    await clientRow("ws2").locator("label:has(input[data-right='write'])").click();
    await waitFor("the switch to follow the server", async () => !(await write.isChecked()));
    assert.equal(writeAccess("ws2"), false);
});

test("a restore in the page is what the next download returns", { skip }, async () => {
    await member.tab("phrases");
    const rows = member.frame.locator("#backup-rows tr");
    await rows.first().waitFor();
    // Newest first: the first backup holds version A, which version B replaced.
    await rows.first().locator("[data-action='restore']").click();
    const dialog = member.frame.locator("#confirm-dialog");
    await dialog.waitFor();
    assert.match(await dialog.innerText(), /Replace the phrase file with the backup of .+\?/);
    await member.frame.locator("#confirm-yes").click();
    await member.frame.locator("#notice-area .pf-m-success").waitFor();
    const file = join(machine.root, "download.vtp");
    const { code, output } = machine.workstation("ws2", "get", "--reload", file);
    assert.equal(code, 0, output);
    assert.equal(readFileSync(file, "utf8"), "phrases, version A\n");
    await member.tab("clients");
});

test("a setting applied in the page is what vntadmin get reports", { skip }, async () => {
    await photograph("en");
    await member.tab("settings");
    await member.frame.locator("#setting-backupcount").fill("7");
    await member.frame.locator("#settings-apply").click();
    await member.frame.locator("#notice-area .pf-m-success").waitFor();
    await member.close();
    member = null;
    // The server lets one manager in at a time: the page's session ends with the page.
    const answer = await waitFor("the page's session to end", () => {
        const result = machine.admin("--json", "get", "backupcount");
        return result.code === 0 ? JSON.parse(result.output) : null;
    });
    assert.deepEqual(answer, { name: "backupcount", value: 7 });
});

test("the page speaks German where the browser does", { skip }, async () => {
    member = await CockpitBrowser.login({ port: machine.cockpitPort, user: machine.member, password: machine.password, locale: "de-DE", pipe: machine.pipe });
    await clientRow("ws1").waitFor({ timeout: 20000 });
    assert.equal(await member.frame.locator("#tabs [data-tab='settings']").innerText(), "Einstellungen");
    await photograph("de");
});

test("a user outside the admin group is told how to join it", { skip }, async () => {
    for (const [locale, language] of [["en-US", "en"], ["de-DE", "de"]]) {
        const outsider = await CockpitBrowser.login({ port: machine.cockpitPort, user: machine.outsider, password: machine.password, locale, pipe: machine.pipe });
        try {
            const problem = outsider.frame.locator("#problem-state[data-reason='not_allowed']");
            await problem.waitFor({ timeout: 20000 });
            assert.equal(await outsider.frame.locator("#problem-command").innerText(), `sudo usermod -aG ${machine.group} ${machine.outsider}`);
            if (screenshots) await outsider.screenshot(join(screenshots, `cockpit-not-allowed-${language}.png`));
        } finally {
            await outsider.close();
        }
    }
});

test("a socket in a folder every user may write to is not trusted, and the page says why", { skip }, async () => {
    const open = join(machine.root, "open");
    mkdirSync(open, { recursive: true });
    chmodSync(open, 0o777);
    const socket = join(open, "VantorPipe");
    for (const [locale, title] of [["en-US", "The admin socket is not trusted"], ["de-DE", "Dem Administrations-Socket wird nicht vertraut"]]) {
        const page = await CockpitBrowser.login({ port: machine.cockpitPort, user: machine.member, password: machine.password, locale, pipe: socket });
        try {
            const problem = page.frame.locator("#problem-state[data-reason='not_trusted']");
            await problem.waitFor({ timeout: 20000 });
            assert.equal(await problem.locator("h2").innerText(), title);
            const detail = await page.frame.locator("#problem-detail").innerText();
            assert.ok(detail.startsWith(`refusing the admin socket ${socket}: every user may write to its folder ${open}`), detail);
            // Neither a group to join nor a retry that would end the same way.
            assert.equal(await page.frame.locator("#problem-command").count(), 0);
            assert.equal(await page.frame.locator("#retry").count(), 0);
            if (screenshots) await page.screenshot(join(screenshots, `cockpit-not-trusted-${locale.slice(0, 2)}.png`));
        } finally {
            await page.close();
        }
    }
});
