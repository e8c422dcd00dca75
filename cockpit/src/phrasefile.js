// SPDX-License-Identifier: GPL-3.0-or-later
// The Phrase file tab: where the file is, its mode, status and edit lock (with Release edit
// lock), and its history with Restore. Both actions ask first, naming the client or the time.
import { _, button, element, format, localTime } from "./dom.js";
import { confirmAction } from "./dialog.js";
import { showFailure, showNotice } from "./notices.js";

function modeText(mode) {
    return [_("Use the central phrase file on the server computer"), _("Use a local phrase file"), _("File mode only")][mode] ?? String(mode);
}

function savedByText(backup) {
    const author = backup.saved_by;
    if (!author) return _("unknown");
    if (author.kind === "admin") return format(_("%s (restore)"), author.user);
    return author.ip ? `${author.client} (${author.ip})` : author.client;
}

// The manager's texts break lines with "#13".
function lines(text) {
    return text.replaceAll("#13", "\n");
}

export class PhraseFileView {
    constructor(session) {
        this.session = session;
        session.on("file", message => this.renderFile(message));
        session.on("backups", message => this.renderBackups(message.backups));
    }

    renderFile(file) {
        const status = file.read_only ? _("The phrase file is read-only") : _("The phrase file is available");
        const lock = file.locked_by
            ? `${_("Being edited by")} ${file.locked_by}${file.locked_since ? ` (${localTime(file.locked_since)})` : ""}`
            : _("Nobody holds the edit lock");
        const fact = (term, value, id) => element("div", { className: "pf-c-description-list__group" },
            element("dt", { className: "pf-c-description-list__term" }, element("span", { className: "pf-c-description-list__text" }, term)),
            element("dd", { className: "pf-c-description-list__description" }, element("div", { className: "pf-c-description-list__text", id }, value)));
        const release = button(_("Release edit lock"), () => this.releaseLock(file.locked_by), "secondary",
                               { id: "release-lock", disabled: !file.locked_by });
        document.getElementById("file-facts").replaceChildren(
            element("dl", { className: "pf-c-description-list pf-m-horizontal" },
                    fact(_("Phrases location:"), file.location, "file-location"),
                    fact(_("File Mode"), modeText(file.mode), "file-mode"),
                    fact(_("Status:"), status, "file-status"),
                    fact(_("Edit lock"), lock, "file-lock")),
            element("div", { className: "vantor-card-gap" }, release));
    }

    async releaseLock(holder) {
        const text = lines(format(_("Release the edit lock of %s?#13Changes this workstation has not saved to the server yet can then no longer be saved."), holder));
        if (!await confirmAction(_("Please confirm"), text, _("Release edit lock"))) return;
        try {
            const result = await this.session.request("release_lock", { client: holder });
            if (result.released_from) showNotice("success", format(_("The edit lock of %s has been released."), result.released_from));
            else showNotice("info", _("Nobody holds the edit lock any more; nothing was released."));
        } catch (error) {
            showFailure(error);
        }
    }

    renderBackups(backups) {
        document.getElementById("backup-empty").hidden = backups.length > 0;
        document.getElementById("backup-rows").replaceChildren(...backups.map(backup => {
            const time = localTime(backup.modified) || backup.modified_text;
            return element("tr", { "data-backup": backup.name },
                           element("td", { "data-label": _("Saved") }, time),
                           element("td", { "data-label": _("Saved by") }, savedByText(backup)),
                           element("td", { "data-label": _("Size (bytes)") }, String(backup.size)),
                           element("td", { "data-label": _("File name") }, backup.name),
                           element("td", { className: "pf-c-table__action" },
                                   button(_("Restore"), () => this.restore(backup, time), "secondary", { "data-action": "restore" })));
        }));
    }

    async restore(backup, time) {
        const text = lines(format(_("Replace the phrase file with the backup of %s?#13The current file is kept as a new backup."), time));
        if (!await confirmAction(_("Please confirm"), text, _("Restore"))) return;
        try {
            await this.session.request("restore", { name: backup.name });
            showNotice("success", format(_("The phrase file has been restored from the backup of %s. The workstations receive it with their next download."), time));
        } catch (error) {
            showFailure(error);
        }
    }
}
