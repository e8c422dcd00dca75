// SPDX-License-Identifier: GPL-3.0-or-later
// Turns a gettext .po file into Cockpit's po.LANG.js: a call of cockpit.locale() with the
// header (plural rule, language) and every translated message as [null, translation].
// Only what the page's translations use is understood: msgid, msgstr, continued strings and
// comments; a message left untranslated is left out, so Cockpit shows the English text.

function unquote(text) {
    return JSON.parse(text.replace(/\\([^"\\nt])/g, "$1"));
}

export function parsePo(source) {
    const messages = [];
    let current = null, field = null;
    source.split(/\r?\n/).forEach((raw, index) => {
        const line = raw.trim();
        if (line === "" || line.startsWith("#")) return;
        const keyword = /^(msgid|msgstr)\s+(".*")$/.exec(line);
        if (keyword) {
            if (keyword[1] === "msgid") {
                current = { msgid: "", msgstr: "" };
                messages.push(current);
            } else if (!current) {
                throw new Error(`line ${index + 1}: msgstr without msgid`);
            }
            field = keyword[1];
            current[field] = unquote(keyword[2]);
        } else if (line.startsWith('"') && current) {
            current[field] += unquote(line);
        } else {
            throw new Error(`line ${index + 1}: not understood: ${line}`);
        }
    });
    return messages;
}

export function poToLocale(source, language) {
    const header = { "plural-forms": "@PLURAL@", language, "language-direction": "ltr" };
    const entries = { "": header };
    for (const { msgid, msgstr } of parsePo(source))
        if (msgid !== "" && msgstr !== "") entries[msgid] = [null, msgstr];
    // German and English share the plural rule "one, other".
    const json = JSON.stringify(entries).replace('"@PLURAL@"', "n => n != 1");
    return `cockpit.locale(${json});\n`;
}
