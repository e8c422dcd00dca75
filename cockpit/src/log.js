// SPDX-License-Identifier: GPL-3.0-or-later
// The Log tab: the server log, new lines appended as they come (scrolled to them while
// "Follow new lines" is on), and a download of the whole text.
import { _ } from "./dom.js";

export class LogView {
    constructor(session) {
        this.lines = [];
        this.output = document.getElementById("log-lines");
        this.follow = document.getElementById("log-follow");
        document.getElementById("log-download").addEventListener("click", () => this.download());
        let snapshotDone = false;
        session.on("snapshot_complete", () => { snapshotDone = true; });
        session.on("log", message => {
            // The snapshot brings the whole log; later events only new lines.
            if (!snapshotDone) this.lines = [];
            this.lines.push(...message.lines);
            this.output.textContent = this.lines.join("\n");
            this.scrollToEnd();
        });
        this.output.setAttribute("aria-label", _("Server log"));
        document.addEventListener("vantor-tab-shown", event => {
            if (event.detail === "log") this.scrollToEnd();
        });
    }

    scrollToEnd() {
        if (this.follow.checked) this.output.scrollTop = this.output.scrollHeight;
    }

    download() {
        const blob = new Blob([this.lines.join("\n") + "\n"], { type: "text/plain" });
        const link = document.createElement("a");
        link.href = URL.createObjectURL(blob);
        link.download = "vantor-server-log.txt";
        link.click();
        setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    }
}
