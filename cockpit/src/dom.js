// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers to build PatternFly markup without a framework.

export const _ = text => cockpit.gettext(text);

// The manager's texts hold "%s" where a name or time goes.
export function format(text, ...values) {
    let index = 0;
    return text.replace(/%s/g, () => String(values[index++] ?? ""));
}

export function element(tag, attributes = {}, ...children) {
    const node = document.createElement(tag);
    for (const [key, value] of Object.entries(attributes)) {
        if (value === undefined || value === null || value === false) continue;
        if (key.startsWith("on")) node.addEventListener(key.slice(2), value);
        else if (key === "className") node.className = value;
        else node.setAttribute(key, value === true ? "" : value);
    }
    for (const child of children.flat()) {
        if (child === null || child === undefined || child === false) continue;
        node.append(child instanceof Node ? child : String(child));
    }
    return node;
}

export function button(text, onclick, variant = "secondary", attributes = {}) {
    return element("button", { type: "button", className: `pf-c-button pf-m-${variant}`, onclick, ...attributes }, text);
}

export function toggle(label, checked, onchange, attributes = {}) {
    const input = element("input", { className: "pf-c-switch__input", type: "checkbox", ...attributes });
    input.checked = checked;
    if (onchange) input.addEventListener("change", () => onchange(input.checked, input));
    return element("label", { className: "pf-c-switch" }, input,
                   element("span", { className: "pf-c-switch__toggle" }),
                   label ? element("span", { className: "pf-c-switch__label" }, label) : null);
}

export function alert(variant, title, ...body) {
    return element("div", { className: `pf-c-alert pf-m-inline pf-m-${variant}`, role: "alert" },
                   element("p", { className: "pf-c-alert__title" }, title),
                   body.length ? element("div", { className: "pf-c-alert__description" }, ...body) : null);
}

// The time as the browser's language writes it; "" when the server did not say.
export function localTime(iso) {
    if (!iso) return "";
    return new Date(iso).toLocaleString(cockpit.language);
}
