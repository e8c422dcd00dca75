// SPDX-License-Identifier: GPL-3.0-or-later
// The page's parts that need no browser: which admin socket the page's URL may name, the
// command Cockpit runs for it, and the translation build.
import assert from "node:assert/strict";
import { test } from "node:test";
import { readFileSync, readdirSync } from "node:fs";
import { parsePo, poToLocale } from "../po2locale.mjs";
import { sessionCommand, socketFromOptions } from "../src/session.js";

test("only an absolute path is taken as the admin socket", () => {
    const cases = [
        [{ pipe: "/tmp/vantor-1/run/VantorPipe" }, "/tmp/vantor-1/run/VantorPipe"],
        [{}, null],
        [{ pipe: "" }, null],
        [{ pipe: "run/VantorPipe" }, null],
        [{ pipe: "--host=evil" }, null],
        [{ pipe: "/tmp/a\nb" }, null],
        [{ pipe: ["/tmp/a"] }, null],
    ];
    for (const [options, socket] of cases) assert.equal(socketFromOptions(options), socket, JSON.stringify(options));
});

test("the socket reaches vntadmin only as the value of --pipe", () => {
    assert.deepEqual(sessionCommand(null), ["vntadmin", "session"]);
    assert.deepEqual(sessionCommand("/run/x; rm -rf /"), ["vntadmin", "--pipe", "/run/x; rm -rf /", "session"]);
});

function locale(po) {
    let entries;
    globalThis.cockpit = { locale: value => { entries = value; } };
    new Function(poToLocale(po, "de"))();
    return entries;
}

test("po files become a cockpit.locale call with the translated messages", () => {
    const entries = locale([
        '# comment', 'msgid ""', 'msgstr ""', '"Language: de\\n"', '',
        'msgid "Apply"', 'msgstr "Übernehmen"', '',
        'msgid "Say \\"%s\\""', 'msgstr ""', '"Sag "', '"\\"%s\\""', '',
        'msgid "Not yet"', 'msgstr ""',
    ].join("\n"));
    assert.deepEqual(entries.Apply, [null, "Übernehmen"]);
    assert.deepEqual(entries['Say "%s"'], [null, 'Sag "%s"']);
    assert.equal("Not yet" in entries, false);
    assert.equal(entries[""].language, "de");
    assert.equal(entries[""]["plural-forms"](1), false);
    assert.equal(entries[""]["plural-forms"](2), true);
});

test("a po line that is not understood stops the build with its number", () => {
    assert.throws(() => poToLocale('msgid "a"\nmsgstr "b"\nmsgctxt "c"\n', "de"), /line 3/);
    assert.throws(() => poToLocale('msgstr "b"\n', "de"), /line 1: msgstr without msgid/);
});

// Every text the page shows: _("...") and cockpit.gettext("...") in its scripts, and
// translate="yes" texts and placeholders in its HTML.
function pageTexts() {
    const folder = new URL("../src/", import.meta.url);
    const texts = new Set();
    for (const file of readdirSync(folder).filter(name => name.endsWith(".js")))
        for (const [, text] of readFileSync(new URL(file, folder), "utf8").matchAll(/(?:\b_|cockpit\.gettext)\("((?:[^"\\]|\\.)*)"\)/g))
            texts.add(JSON.parse(`"${text}"`));
    const html = readFileSync(new URL("../index.html", import.meta.url), "utf8");
    for (const [, text] of html.matchAll(/translate="yes">([^<]+)</g)) texts.add(text);
    for (const [, text] of html.matchAll(/placeholder="([^"]+)"/g)) texts.add(text);
    return texts;
}

test("the German translation has every text of the page", () => {
    const german = new Set(parsePo(readFileSync(new URL("../po/de.po", import.meta.url), "utf8"))
            .filter(message => message.msgstr !== "").map(message => message.msgid));
    const texts = pageTexts();
    assert.ok(texts.size > 50, `only ${texts.size} texts found`);
    assert.deepEqual([...texts].filter(text => !german.has(text)), []);
});
