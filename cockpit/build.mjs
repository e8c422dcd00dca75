// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the page into a folder Cockpit can serve: the page's own files as they are, the German
// translation as po.de.js, and one style sheet with the parts of PatternFly 4 the page uses.
// Usage: node build.mjs OUTPUT_FOLDER
import { copyFileSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { poToLocale } from "./po2locale.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const output = process.argv[2];
if (!output) {
    console.error("usage: node build.mjs OUTPUT_FOLDER");
    process.exit(2);
}

// Cockpit 287's pages are built on these PatternFly 4 components; the page uses no others.
const components = ["Alert", "Backdrop", "Button", "Card", "Check", "DescriptionList", "EmptyState",
    "Form", "FormControl", "Label", "ModalBox", "Page", "Switch", "Table", "Tabs", "Title",
    "Toolbar"];
const patternfly = join(here, "node_modules/@patternfly/patternfly");

// The fonts come from Cockpit (static/fonts, see vantor.css); PatternFly's own font files and
// icon fonts are not shipped, so their @font-face rules go.
function withoutFontFaces(css) {
    return css.replace(/@font-face\s*\{[^}]*\}/g, "");
}

// "DescriptionList" is in components/DescriptionList/description-list.css.
function kebabCase(name) {
    return name.replace(/([a-z])([A-Z])/g, "$1-$2").toLowerCase();
}

function patternflySubset() {
    const parts = [withoutFontFaces(readFileSync(join(patternfly, "patternfly-base.css"), "utf8"))];
    for (const name of components)
        parts.push(readFileSync(join(patternfly, "components", name, `${kebabCase(name)}.css`), "utf8"));
    return parts.join("\n");
}

mkdirSync(join(output, "src"), { recursive: true });
for (const file of ["index.html", "manifest.json"])
    copyFileSync(join(here, file), join(output, file));
for (const file of readdirSync(join(here, "src")))
    copyFileSync(join(here, "src", file), join(output, "src", file));
writeFileSync(join(output, "patternfly.css"), patternflySubset());
for (const file of readdirSync(join(here, "po")).filter(name => name.endsWith(".po"))) {
    const language = file.slice(0, -3);
    writeFileSync(join(output, `po.${language}.js`),
                  poToLocale(readFileSync(join(here, "po", file), "utf8"), language));
}
