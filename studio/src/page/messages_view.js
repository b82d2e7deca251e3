// The compiler's messages under the editor: each line as clang printed it,
// a diagnostic's line a button that puts the cursor at its place, and
// after it, where there are some, the plain words of what to do.
const DIAGNOSTIC = /^([^:\s][^:]*):(\d+):(\d+): (error|warning|note|fatal error): (.*)$/;

// box: the messages' element; goTo(file, line, column) moves the editor.
export function showMessages(box, output, diagnostics, goTo) {
    box.textContent = '';
    const plain = new Map();
    for (const d of diagnostics) {
        if (d.plain) plain.set(`${d.file}:${d.line}:${d.column}: ${d.severity}: ${d.message}`, d.plain);
    }
    for (const line of output.split('\n')) {
        if (!line) continue;
        const m = DIAGNOSTIC.exec(line);
        const row = document.createElement(m ? 'button' : 'div');
        row.className = 'message' + (m ? ' ' + m[4].replace(' ', '-') : '');
        row.textContent = line;
        if (m) row.onclick = () => goTo(m[1], +m[2], +m[3]);
        box.appendChild(row);
        const words = m && plain.get(`${m[1]}:${m[2]}:${m[3]}: ${m[4] === 'fatal error' ? 'error' : m[4]}: ${m[5]}`);
        if (words) {
            const said = document.createElement('div');
            said.className = 'message plain-words';
            said.textContent = words;
            box.appendChild(said);
        }
    }
}
