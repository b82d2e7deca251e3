// Errors as the student types: once they pause, the project is checked as
// a Run would compile it (the compiler's worker, after any Run), and the
// editor marks what the compiler said. A check whose project has changed
// since is not shown: the next pause checks again.
export const PAUSE_MS = 500;

export class LiveCheck {
    // check(files): a promise of the compiler's answer ({type: 'checked',
    // stopped, diagnostics, ms} or {type: 'failed'}); mark(diagnostics)
    // shows them; onChecked(answer, files) hears each check shown (for the
    // figures).
    constructor({check, mark, onChecked = () => {}, pause = PAUSE_MS}) {
        this.checkFiles = check;
        this.markDiagnostics = mark;
        this.onChecked = onChecked;
        this.pause = pause;
        this.timer = null;
        this.latest = null; // the project's text as last changed
    }

    // The project changed ({name: text}): it is checked after the pause.
    changed(files) {
        this.latest = JSON.stringify(files);
        clearTimeout(this.timer);
        const asked = this.latest;
        this.timer = setTimeout(() => this.run(files, asked), this.pause);
    }

    // No check for the changes so far (a Run marks them itself).
    cancel() {
        clearTimeout(this.timer);
        this.timer = null;
        this.latest = null;
    }

    async run(files, asked) {
        let answer;
        try {
            answer = await this.checkFiles(files);
        } catch {
            return;
        }
        if (answer?.type !== 'checked' || answer.stopped || this.latest !== asked) return;
        this.markDiagnostics(answer.diagnostics ?? []);
        this.onChecked(answer, files);
    }
}
