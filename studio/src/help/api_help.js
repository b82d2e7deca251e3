// The package's calls, constants and colours as the editor's help knows
// them: api_help.json, made at build time from the programmer's reference
// and the package's header (studio/tools/api-reference.mjs), fetched once.
// Also how the help is written: a call's signature with one argument
// marked, an argument's meaning and valid values, a link to the API page.

export class ApiHelp {
    // data: api_help.json's {calls, constants, colours}; page: the API
    // page's address.
    constructor(data, page = 'api.html') {
        this.page = page;
        this.calls = new Map((data?.calls ?? []).map((c) => [c.name, c]));
        this.constants = new Map((data?.constants ?? []).map((c) => [c.name, c]));
        this.colours = data?.colours ?? [];
    }

    // What a name of the package is: {kind: 'call'|'constant', ...} or null.
    lookUp(name) {
        if (this.calls.has(name)) return {kind: 'call', ...this.calls.get(name)};
        if (this.constants.has(name)) return {kind: 'constant', ...this.constants.get(name)};
        return null;
    }

    link(section) {
        return section ? `${this.page}#${section}` : this.page;
    }

    // An argument's valid values in words, the colours named for a colour.
    valid(param) {
        if (param.name === 'color' && this.colours.length) {
            const names = this.colours.map((c) => `${c.index} ${c.name}`).join(', ');
            return `${param.valid || '0 to 23'}. ${names}.`;
        }
        return param.valid;
    }
}

// Fetches the help; an ApiHelp that knows nothing when it cannot (the
// editor still works, with the student's own names).
export async function loadApiHelp(url = 'api_help.json', page = 'api.html') {
    try {
        const response = await fetch(url);
        if (!response.ok) throw new Error(String(response.status));
        return new ApiHelp(await response.json(), page);
    } catch {
        return new ApiHelp(null, page);
    }
}

function element(tag, className, text) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
}

// A signature as elements, the argument at `current` (an index, or -1)
// marked; a variadic call's extra arguments count as its last.
export function signatureElement(call, current = -1) {
    const line = element('div', 'help-signature');
    const head = call.signature.slice(0, call.signature.indexOf('(') + 1);
    line.append(head);
    const parts = call.signature.slice(head.length, -1).split(', ').filter(Boolean);
    const marked = call.variadic && current >= call.params.length ? parts.length - 1 : current;
    parts.forEach((part, i) => {
        if (i) line.append(', ');
        if (i === marked) line.append(element('strong', 'help-current', part));
        else line.append(part);
    });
    line.append(')');
    return line;
}

// The help on a package's name, as the hover and the key show it.
export function helpElement(help, found, current = -1) {
    const box = element('div', 'help');
    if (found.kind === 'call') {
        box.append(signatureElement(found, current));
        box.append(element('p', 'help-does', found.does.replace(/\.?$/, '.')));
        const param = found.params[current] ?? (found.variadic && current >= found.params.length ? {name: '...'} : null);
        if (param?.means || param?.valid) {
            const p = element('p', 'help-param');
            p.append(element('strong', null, param.name), `: ${param.means}${param.means && param.valid ? '; ' : ''}`);
            p.append(help.valid(param));
            box.append(p);
        }
        if (found.returns) box.append(element('p', 'help-returns', `Returns ${found.returns}.`));
    } else {
        box.append(element('div', 'help-signature', `${found.name} = ${found.value}`));
        if (found.help) box.append(element('p', 'help-does', found.help.replace(/\.?$/, '.')));
    }
    const link = element('a', 'help-link', 'In the reference');
    link.href = help.link(found.section);
    link.target = '_blank';
    link.rel = 'noopener';
    box.append(link);
    return box;
}

// The same help as one line of text (a screen reader's, a completion's).
export function helpText(help, found, current = -1) {
    if (found.kind !== 'call') return `${found.name} = ${found.value}. ${found.help}`;
    const param = found.params[current];
    const about = param && (param.means || param.valid) ? ` ${param.name}: ${[param.means, help.valid(param)].filter(Boolean).join('; ')}` : '';
    return `${found.signature}. ${found.does}.${about}`;
}
