// The run's hints beside its picture (runtime/run_hints.js finds them): a
// short list, each hint a sentence and a button with its place (main.cpp:8)
// that puts the editor's cursor on that line. A hint heard again (the same
// repair at the same place) only counts up. Emptied at each Run.
export class RunHintsView {
    // The list goes right after `after` (the program's view, so that it
    // stands under the picture); onPlace({file, line}) is a place chosen.
    constructor(after, {onPlace}) {
        this.onPlace = onPlace;
        this.box = document.createElement('section');
        this.box.className = 'run-hints';
        this.box.setAttribute('aria-label', 'Notes on this run');
        this.box.hidden = true;
        const title = document.createElement('p');
        title.className = 'run-hints-title';
        title.textContent = 'Notes on this run';
        // Each new note is read out once; a count going up is not.
        const said = document.createElement('div');
        said.setAttribute('role', 'status');
        this.list = document.createElement('ul');
        said.append(this.list);
        this.box.append(title, said);
        after.after(this.box);
        this.items = new Map();
    }

    clear() {
        this.list.textContent = '';
        this.items.clear();
        this.box.hidden = true;
    }

    // A hint as the runtime posts it: {id, kind, file, line, text, count}.
    add(hint) {
        let item = this.items.get(hint.id);
        if (!item) {
            item = {row: document.createElement('li'), text: document.createElement('span'),
                    count: document.createElement('span')};
            item.row.className = 'run-hint';
            item.row.dataset.kind = hint.kind;
            item.count.className = 'run-hint-count';
            item.count.setAttribute('aria-hidden', 'true');
            item.row.append(item.text, item.count);
            if (hint.file && hint.line) {
                const place = document.createElement('button');
                place.type = 'button';
                place.className = 'place';
                place.textContent = `${hint.file}:${hint.line}`;
                place.title = 'Go to this line in the editor';
                place.onclick = () => this.onPlace({file: hint.file, line: hint.line});
                item.row.append(' ', place);
            }
            this.items.set(hint.id, item);
            this.list.append(item.row);
            this.box.hidden = false;
        }
        item.text.textContent = hint.text;
        item.count.textContent = hint.count > 1 ? ` (${hint.count} times)` : '';
    }
}
