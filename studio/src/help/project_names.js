// The names the student's own files declare, read from the editor's C++
// syntax trees: functions (with their parameters), variables, types,
// enumerators and members, each with its declaration as written, the
// comment above it, and its place. The file in front is read from the
// editor's own tree (which follows each key); another file is parsed
// once per text.
import {syntaxTree} from '@codemirror/language';
import {cppLanguage} from '@codemirror/lang-cpp';

const parsed = new Map(); // file name -> {text, tree}

function treeOf(name, text) {
    const kept = parsed.get(name);
    if (kept && kept.text === text) return kept.tree;
    const tree = cppLanguage.parser.parse(text);
    parsed.set(name, {text, tree});
    return tree;
}

const DECLARED_NAME = new Set(['Identifier', 'FieldIdentifier', 'TypeIdentifier', 'DestructorName', 'OperatorName']);
const SCOPE = new Set(['FunctionDefinition', 'LambdaExpression']);

// The identifier a declarator names (through pointers, references,
// arrays, initialisers).
function declaredName(node) {
    for (let n = node; n;) {
        if (DECLARED_NAME.has(n.name)) return n;
        if (n.name === 'ScopedIdentifier') return n.lastChild;
        n = n.firstChild && /Declarator$|^InitDeclarator$|^ScopedIdentifier$/.test(n.name) ? n.firstChild : null;
        while (n && !DECLARED_NAME.has(n.name) && !/Declarator$|^ScopedIdentifier$/.test(n.name)) n = n.nextSibling;
    }
    return null;
}

// The `//` comment lines right above a line, joined (the help's one line).
function commentAbove(text, from) {
    const lines = text.slice(0, from).split('\n');
    lines.pop(); // the declaration's own line
    const comment = [];
    while (lines.length && /^\s*\/\//.test(lines[lines.length - 1])) comment.unshift(lines.pop().replace(/^\s*\/\/+\s?/, ''));
    return comment.join(' ').trim();
}

const lineAt = (text, pos) => text.slice(0, pos).split('\n').length;
const oneLine = (text) => text.replace(/\s+/g, ' ').trim();

// The declarations of one file: [{name, kind ('function'|'variable'|
// 'type'|'constant'|'property'), detail, help, file, line, from, to,
// params (a function's: [{type, name}]), scope ({from, to} of the
// function a local belongs to, or null)}].
export function declarationsOf(file, text, tree) {
    const found = [];
    const add = (nameNode, kind, detail, extra = {}) => {
        if (!nameNode) return;
        const name = text.slice(nameNode.from, nameNode.to);
        if (!/^[A-Za-z_]\w*$/.test(name)) return;
        const statement = extra.statement ?? nameNode;
        found.push({name, kind, detail: oneLine(detail), help: commentAbove(text, statement.from), file,
                    line: lineAt(text, nameNode.from), from: nameNode.from, to: nameNode.to,
                    params: extra.params ?? null, scope: extra.scope ?? null});
    };
    const scopeOf = (node) => {
        let outermost = null;
        for (let p = node.parent; p; p = p.parent) if (SCOPE.has(p.name)) outermost = p;
        return outermost ? {from: outermost.from, to: outermost.to} : null;
    };
    tree.iterate({
        enter(ref) {
            const node = ref.node;
            switch (node.name) {
            case 'FunctionDeclarator': {
                const nameNode = declaredName(node.firstChild);
                const list = node.getChild('ParameterList');
                const params = list ? list.getChildren('ParameterDeclaration').map((p) => {
                    const n = declaredName(p.lastChild) ?? p.lastChild;
                    return {type: oneLine(text.slice(p.from, n ? n.from : p.to)), name: n ? text.slice(n.from, n.to) : ''};
                }) : [];
                const holder = node.parent;
                const returns = holder ? oneLine(text.slice(holder.from, node.from)).replace(/^(static|inline|extern)\s+/g, '') : '';
                const member = nameNode?.name === 'FieldIdentifier';
                add(nameNode, member ? 'method' : 'function', `${returns} ${text.slice(node.from, node.to)}`,
                    {params, statement: holder ?? node});
                // (a declaration's parameters name nothing outside it)
                const body = holder?.getChild('CompoundStatement');
                if (list && body) {
                    for (const p of list.getChildren('ParameterDeclaration')) {
                        add(declaredName(p.lastChild), 'variable', text.slice(p.from, p.to),
                            {scope: {from: body.from, to: body.to}, statement: p});
                    }
                }
                return;
            }
            case 'Declaration':
            case 'FieldDeclaration': {
                const type = node.firstChild;
                const typeText = type ? text.slice(node.from, type.to) : '';
                const field = node.name === 'FieldDeclaration';
                for (let c = type?.nextSibling; c; c = c.nextSibling) {
                    if (c.name === 'FunctionDeclarator') continue;
                    if (/Declarator$|^Identifier$|^FieldIdentifier$/.test(c.name)) {
                        const n = declaredName(c);
                        const shown = c.name === 'InitDeclarator' ? text.slice(c.from, (c.getChild('=')?.from ?? c.to)) : text.slice(c.from, c.to);
                        add(n, field ? 'property' : 'variable', `${typeText} ${shown}`, {scope: scopeOf(node), statement: node});
                    }
                }
                return;
            }
            case 'StructSpecifier':
            case 'ClassSpecifier':
            case 'EnumSpecifier':
            case 'UnionSpecifier': {
                const n = node.getChild('TypeIdentifier');
                if (n && (node.getChild('FieldDeclarationList') || node.getChild('EnumeratorList'))) {
                    add(n, 'type', `${node.firstChild ? text.slice(node.firstChild.from, node.firstChild.to) : ''} ${text.slice(n.from, n.to)}`,
                        {statement: node});
                }
                return;
            }
            case 'Enumerator':
                add(node.getChild('Identifier'), 'constant', text.slice(node.from, node.to), {statement: node});
                return;
            case 'AliasDeclaration':
            case 'TypeDefinition':
                add(node.getChild('TypeIdentifier'), 'type', text.slice(node.from, node.to), {statement: node});
                return;
            default:
                return;
            }
        },
    });
    return found;
}

// The names of the project that the place `pos` of the file `active`
// sees: every file's outer names (functions, globals, types, members,
// enumerators), and the locals of the function around `pos`.
// files: {name: text}; state: the editor's state of `active`.
export function projectNames(files, active, state, pos) {
    const names = [];
    for (const [file, text] of Object.entries(files)) {
        if (!/\.(cpp|cc|cxx|h|hpp)$/.test(file)) continue;
        const here = file === active;
        const tree = here ? syntaxTree(state) : treeOf(file, text);
        const source = here ? state.doc.toString() : text;
        for (const d of declarationsOf(file, source, tree)) {
            if (d.scope && !(here && d.scope.from <= pos && pos <= d.scope.to && d.from < pos)) continue;
            if (here && d.from <= pos && pos <= d.to) continue; // the word being typed
            names.push(d);
        }
    }
    return names;
}
