// The files of a folder as a tree for the compiler (folder name -> tree,
// file name -> contents), for the build scripts that run in Node.
import fs from 'node:fs';
import path from 'node:path';

// The files under `dir` whose names match `pattern`, as a tree.
export function readTree(dir, pattern) {
    const tree = {};
    for (const entry of fs.readdirSync(dir, {withFileTypes: true})) {
        const full = path.join(dir, entry.name);
        if (entry.isDirectory()) {
            const sub = readTree(full, pattern);
            if (Object.keys(sub).length) tree[entry.name] = sub;
        } else if (pattern.test(entry.name)) {
            tree[entry.name] = fs.readFileSync(full);
        }
    }
    return tree;
}
