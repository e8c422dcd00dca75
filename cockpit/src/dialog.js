// SPDX-License-Identifier: GPL-3.0-or-later
// A PatternFly modal that asks before an action: resolves true on the confirming button.
import { _, button, element } from "./dom.js";

export function confirmAction(title, text, actionLabel) {
    const area = document.getElementById("dialog-area");
    return new Promise(resolve => {
        const close = answer => {
            area.replaceChildren();
            resolve(answer);
        };
        const lines = text.split("\n").map(line => element("p", {}, line));
        const box = element("div", { className: "pf-c-modal-box pf-m-sm", role: "dialog", "aria-modal": "true", id: "confirm-dialog" },
            element("header", { className: "pf-c-modal-box__header" },
                    element("h1", { className: "pf-c-modal-box__title" }, title)),
            element("div", { className: "pf-c-modal-box__body" }, lines),
            element("footer", { className: "pf-c-modal-box__footer" },
                    button(actionLabel, () => close(true), "primary", { id: "confirm-yes" }),
                    button(_("Cancel"), () => close(false), "link")));
        area.replaceChildren(element("div", { className: "pf-c-backdrop" },
                                     element("div", { className: "vantor-bullseye" }, box)));
    });
}
