// SPDX-License-Identifier: GPL-3.0-or-later
// Headless Chromium (Debian's package) driven by playwright-core: a fresh profile per login,
// Cockpit's login form, and the Vantor page's frame inside Cockpit's shell.
import { mkdtempSync, rmSync } from "node:fs";
import { chromium } from "playwright-core";

const flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--no-sandbox"];

export class CockpitBrowser {
    static async login({ port, user, password, locale, pipe }) {
        const profile = mkdtempSync("/tmp/vantor-chromium-");
        const context = await chromium.launchPersistentContext(profile, {
            executablePath: "/usr/bin/chromium", headless: true, args: flags,
            locale, viewport: { width: 1280, height: 960 },
        });
        const browser = new CockpitBrowser(context, profile, port);
        try {
            await browser.logIn(user, password);
            await browser.openPage(pipe);
        } catch (error) {
            await browser.close();
            throw error;
        }
        return browser;
    }

    constructor(context, profile, port) {
        this.context = context;
        this.profile = profile;
        this.base = `http://127.0.0.1:${port}`;
        this.page = context.pages()[0] ?? null;
    }

    async logIn(user, password) {
        this.page ??= await this.context.newPage();
        await this.page.goto(`${this.base}/`);
        await this.page.fill("#login-user-input", user);
        await this.page.fill("#login-password-input", password);
        await this.page.click("#login-button");
        // The shell replaces the login page and opens its first page in a frame.
        await this.page.waitForSelector("iframe.container-frame", { state: "attached", timeout: 20000 });
    }

    // The page's URL names the test's admin socket; without it the page uses the system's.
    async openPage(pipe) {
        await this.page.goto(`${this.base}/vantor#/?pipe=${encodeURIComponent(pipe)}`);
        this.frame = this.page.frameLocator("iframe[name='cockpit1:localhost/vantor']");
        await this.frame.locator("body").waitFor();
    }

    async tab(name) {
        await this.frame.locator(`#tabs [data-tab='${name}'] button`).click();
    }

    async screenshot(path) {
        await this.page.screenshot({ path });
    }

    async close() {
        await this.context.close();
        rmSync(this.profile, { recursive: true, force: true });
    }
}
