// SPDX-License-Identifier: GPL-3.0-or-later
// Short-lived messages above the tabs: what an action did or why the server refused it.
import { alert } from "./dom.js";

export function showNotice(variant, text) {
    const area = document.getElementById("notice-area");
    const notice = alert(variant, text);
    area.replaceChildren(notice);
    if (variant === "success") setTimeout(() => notice.remove(), 6000);
}

export function showFailure(error) {
    showNotice("danger", (error && error.message) || String(error));
}
