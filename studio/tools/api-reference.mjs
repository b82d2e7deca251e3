// The programmer's reference, made at build time from its one source: the
// editor's help (api_help.json: each call's declaration from dovra/dovra.h
// with what docs/api.md says of it and of its arguments; the event kinds,
// animation modes and colours) and the site's API page (api.html, the
// reference itself, each heading with an id the help links to).
import MarkdownIt from 'markdown-it';

// The id of a heading: its words in lower case joined by hyphens.
export function headingId(text) {
    return text.toLowerCase().replace(/`/g, '').replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '');
}

// A table's cells, without the outer bars; `\|` is a bar inside a cell.
function cells(row) {
    return row.trim().replace(/^\||\|$/g, '').split(/(?<!\\)\|/).map((c) => c.trim().replace(/\\\|/g, '|'));
}

// Markdown of a cell as the help's plain text: no backticks or emphasis.
function plain(text) {
    return text.replace(/`([^`]*)`/g, '$1').replace(/\*\*([^*]+)\*\*/g, '$1').replace(/\[([^\]]+)\]\([^)]*\)/g, '$1');
}

// The tables of a markdown text: {heading (the section's title), header
// (its first row's cells), rows (cells)}, outside code blocks.
function tables(markdown) {
    const found = [];
    let heading = '';
    let fenced = false;
    let table = null;
    for (const line of markdown.split('\n')) {
        if (/^(```|~~~)/.test(line)) fenced = !fenced;
        if (fenced) continue;
        const title = /^#{1,6}\s+(.*)$/.exec(line);
        if (title) heading = title[1].trim();
        if (!line.trim().startsWith('|')) {
            table = null;
            continue;
        }
        if (!table) {
            table = {heading, header: cells(line).map((c) => c.toLowerCase()), rows: []};
            found.push(table);
        } else if (!/^\s*\|[\s|:-]+\|\s*$/.test(line)) {
            table.rows.push(cells(line));
        }
    }
    return found;
}

// The calls of the header: {name: {returns, params: [{type, name}], variadic}}.
export function declarations(header) {
    const calls = {};
    const text = header.replace(/\/\/.*$/gm, '').replace(/\s+/g, ' ');
    for (const m of text.matchAll(/\b(int|void)\s+(DOVRA_\w+)\s*\(([^)]*)\)/g)) {
        const params = [];
        let variadic = false;
        for (const part of m[3].split(',').map((p) => p.trim())) {
            if (part === '...') variadic = true;
            else if (part && part !== 'void') {
                const p = /^(.*?)([A-Za-z_]\w*)$/.exec(part);
                params.push({type: p[1].trim().replace(/\s*\*\s*$/, ' *').replace(/\s+/g, ' '), name: p[2]});
            }
        }
        calls[m[2]] = {returns: m[1], params, variadic};
    }
    return calls;
}

// The header's constants: {name: {value, help}}, each with its comment.
function constants(header) {
    const found = {};
    for (const m of header.matchAll(/^\s*((?:DOVRA|ANIM_MODE)_\w+)\s*=\s*(\d+),?\s*(?:\/\/\s*(.*))?$/gm)) {
        found[m[1]] = {value: +m[2], help: (m[3] ?? '').trim()};
    }
    return found;
}

const capitalised = (text) => text.charAt(0).toUpperCase() + text.slice(1);

// Calls that the reference tells in a sentence rather than a table's row
// (`DOVRA_x(args)` does this...): {name: {names, does, returns, section}},
// the sentence as what it does; only where the call's arguments are
// named as `declared` names them (not a call with a value in an example).
function told(markdown, declared) {
    const found = {};
    let heading = '';
    let fenced = false;
    for (const paragraph of markdown.split(/\n\s*\n/)) {
        for (const line of paragraph.split('\n')) {
            if (/^(```|~~~)/.test(line)) fenced = !fenced;
            const title = !fenced && /^#{1,6}\s+(.*)$/.exec(line);
            if (title) heading = title[1].trim();
        }
        if (fenced || paragraph.trim().startsWith('|') || paragraph.trim().startsWith('#')) continue;
        const text = paragraph.replace(/\s+/g, ' ').trim();
        for (const m of text.matchAll(/`(DOVRA_\w+)\(([^)]*)\)`([^.]*\.)/g)) {
            const names = m[2].split(',').map((a) => /([A-Za-z_]\w*|\.\.\.)\s*$/.exec(a.trim())?.[1]).filter(Boolean);
            const call = declared[m[1]];
            const wanted = call ? call.params.map((p) => p.name).concat(call.variadic ? ['...'] : []) : null;
            if (found[m[1]] || !wanted || wanted.join(',') !== names.join(',')) continue;
            const returns = /\breturns\s+([^.(]*)/.exec(m[3]);
            found[m[1]] = {names, does: plain(`${m[1]}(${names.join(', ')})${m[3]}`), returns: returns ? plain(returns[1].trim()) : '',
                           section: headingId(heading)};
        }
    }
    return found;
}

// The help: {calls: [{name, signature, params: [{type, name, means, valid}],
// does, returns, section}], constants: [{name, value, help, section}],
// colours: [{index, name}]}; `section` is the id of the heading it is
// under in api.html. Throws when the reference and the header disagree:
// a call of the header the reference does not describe, or one that it
// describes with other arguments.
export function apiHelp(markdown, header) {
    const declared = declarations(header);
    const all = tables(markdown);
    const args = {};
    for (const t of all.filter((t) => t.header[0] === 'argument')) {
        for (const [names, means, valid] of t.rows) {
            for (const name of names.split(',').map((n) => n.trim().replace(/`/g, '')).filter(Boolean)) {
                args[name] = {means: plain(means ?? ''), valid: plain(valid ?? '')};
            }
        }
    }
    const described = {};
    for (const t of all.filter((t) => t.header[0] === 'call')) {
        for (const row of t.rows) {
            const m = /^`(DOVRA_\w+)\(([^)]*)\)`$/.exec(row[0]);
            if (!m || described[m[1]]) continue;
            const returns = t.header.indexOf('returns');
            // "draws | a filled disc" reads "Draws a filled disc"; "does |
            // creates the window" reads "Creates the window".
            const does = plain(row[1] ?? '');
            const verb = t.header[1] === 'does' || !t.header[1] ? '' : t.header[1] + ' ';
            described[m[1]] = {names: m[2].split(',').map((a) => a.trim()).filter(Boolean),
                               does: capitalised(verb + does), returns: returns > 0 ? plain(row[returns] ?? '') : '',
                               section: headingId(t.heading)};
        }
    }
    for (const [name, prose] of Object.entries(told(markdown, declared))) described[name] ??= prose;
    const calls = [];
    for (const [name, call] of Object.entries(declared)) {
        const doc = described[name];
        if (!doc) throw new Error(`docs/api.md does not describe ${name}`);
        const names = call.params.map((p) => p.name).concat(call.variadic ? ['...'] : []);
        if (doc.names.join(',') !== names.join(',')) {
            throw new Error(`docs/api.md gives ${name} the arguments (${doc.names.join(', ')}), dovra.h (${names.join(', ')})`);
        }
        const params = call.params.map((p) => ({...p, means: args[p.name]?.means ?? '', valid: args[p.name]?.valid ?? ''}));
        const list = call.params.map((p) => `${p.type}${p.type.endsWith('*') ? '' : ' '}${p.name}`)
            .concat(call.variadic ? ['...'] : []);
        calls.push({name, signature: `${call.returns} ${name}(${list.join(', ')})`, params, variadic: call.variadic,
                    does: doc.does, returns: doc.returns, section: doc.section});
    }
    // Where each constant is told: the table that lists it by name.
    const where = {};
    for (const t of all) {
        for (const row of t.rows) {
            const m = /^`((?:DOVRA|ANIM_MODE)_\w+)`$/.exec(row[0]);
            if (m && !where[m[1]]) where[m[1]] = headingId(t.heading);
        }
    }
    const colours = [];
    for (const t of all.filter((t) => t.header[0] === 'index' && t.header[1] === 'name')) {
        for (const row of t.rows) {
            for (let i = 0; i + 1 < row.length; i += 3) {
                if (/^\d+$/.test(row[i])) colours.push({index: +row[i], name: row[i + 1]});
            }
        }
    }
    colours.sort((a, b) => a.index - b.index);
    return {
        calls: calls.sort((a, b) => a.name.localeCompare(b.name)),
        constants: Object.entries(constants(header)).map(([name, c]) => ({name, ...c, help: capitalised(c.help),
                                                                           section: where[name] ?? ''})),
        colours,
    };
}

// The reference as a page of the site, each heading with its id.
export function apiPage(markdown) {
    const md = new MarkdownIt({html: false, linkify: false});
    md.core.ruler.push('heading_ids', (state) => {
        const tokens = state.tokens;
        for (let i = 0; i < tokens.length; i++) {
            if (tokens[i].type === 'heading_open') tokens[i].attrSet('id', headingId(tokens[i + 1].content));
        }
    });
    // (a code block wider than the page scrolls, by the keyboard too)
    const body = md.render(markdown).replace(/<pre>/g, '<pre tabindex="0">');
    return `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>DOVRA: the programmer's reference</title>
<link rel="stylesheet" href="studio.css">
<style>pre { overflow-x: auto; background: #fff; padding: 6px; } table { border-collapse: collapse; }
td, th { border: 1px solid #bbb; padding: 2px 6px; vertical-align: top; text-align: left; }</style>
</head>
<body>
<main style="display:block; max-width: 60em">
<p><a href="./">Back to the studio</a></p>
${body}</main>
</body>
</html>
`;
}
