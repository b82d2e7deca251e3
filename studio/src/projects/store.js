// The student's projects, kept in the browser's IndexedDB across reloads,
// and a few small settings beside them (such as the last opened project).
// Every call checks what it is given and fails with an Error whose message
// is one line a student can act on.

import { mergeProjects } from './merge.js';
import { checkProject, copyProject, projectNameProblem } from './project.js';

const DATABASE = 'dovra-studio';
const VERSION = 1;
const PROJECTS = 'projects'; // records { name, files, script, modified }, keyed by name
const BY_MODIFIED = 'modified';
const SETTINGS = 'settings'; // any value, keyed by a string

function storeError(error, action) {
    if (error && error.name === 'QuotaExceededError') {
        return new Error(`Could not ${action}: the browser has no room left; delete projects you no longer need and try again.`);
    }
    const detail = error && error.message ? error.message : 'the browser refused';
    return new Error(`Could not ${action}: ${detail}`);
}

function openDatabase(indexedDB) {
    return new Promise((resolve, reject) => {
        let request;
        try {
            request = indexedDB.open(DATABASE, VERSION);
        } catch (error) {
            reject(storeError(error, 'open the project store'));
            return;
        }
        request.onupgradeneeded = () => {
            const db = request.result;
            if (!db.objectStoreNames.contains(PROJECTS)) {
                db.createObjectStore(PROJECTS, { keyPath: 'name' }).createIndex(BY_MODIFIED, 'modified');
            }
            if (!db.objectStoreNames.contains(SETTINGS)) db.createObjectStore(SETTINGS);
        };
        request.onsuccess = () => {
            const db = request.result;
            // A newer studio in another tab wants to change the database: let it.
            db.onversionchange = () => db.close();
            resolve(db);
        };
        request.onerror = () => reject(storeError(request.error, 'open the project store'));
        request.onblocked = () =>
            reject(new Error('Could not open the project store: another studio tab holds it; close that tab and reload.'));
    });
}

// Runs body(store, finish, refuse) in one transaction on one object store.
// The promise settles when the transaction has ended: with what finish()
// was given once it is committed, with refuse()'s Error (nothing changed)
// or with the browser's failure.
function transact(db, storeName, mode, action, body) {
    return new Promise((resolve, reject) => {
        let outcome;
        let refusal = null;
        let transaction;
        const refuse = (error) => {
            refusal = error;
            transaction.abort();
        };
        try {
            transaction = db.transaction(storeName, mode);
        } catch (error) {
            reject(storeError(error, action));
            return;
        }
        transaction.oncomplete = () => resolve(outcome);
        transaction.onabort = () => reject(refusal || storeError(transaction.error, action));
        try {
            body(transaction.objectStore(storeName), (value) => (outcome = value), refuse);
        } catch (error) {
            refuse(storeError(error, action));
        }
    });
}

function checkSettingKey(key) {
    if (typeof key !== 'string' || key === '') throw new Error('A setting needs a name.');
}

// Opens the store. `now` gives the modified times (milliseconds since 1970).
export async function openStore(indexedDB = globalThis.indexedDB, { now = Date.now } = {}) {
    if (!indexedDB) {
        throw new Error('This browser cannot keep projects: its storage (IndexedDB) is turned off, as in some private windows.');
    }
    const db = await openDatabase(indexedDB);

    return {
        // [{ name, modified }], the most recently modified first.
        list() {
            return transact(db, PROJECTS, 'readonly', 'list the projects', (store, finish) => {
                const names = [];
                finish(names);
                const request = store.index(BY_MODIFIED).openKeyCursor(null, 'prev');
                request.onsuccess = () => {
                    const cursor = request.result;
                    if (!cursor) return;
                    names.push({ name: cursor.primaryKey, modified: cursor.key });
                    cursor.continue();
                };
            });
        },

        // { name, files, script, modified }, or null when there is no such project.
        load(name) {
            if (typeof name !== 'string') return Promise.resolve(null);
            return transact(db, PROJECTS, 'readonly', `open the project "${name}"`, (store, finish) => {
                const request = store.get(name);
                request.onsuccess = () => finish(request.result === undefined ? null : request.result);
            });
        },

        // Creates or replaces the project of that name; gives { name, modified }.
        save(project) {
            try {
                checkProject(project);
            } catch (error) {
                return Promise.reject(error);
            }
            const record = { ...copyProject(project), modified: now() };
            return transact(db, PROJECTS, 'readwrite', `save the project "${project.name}"`, (store, finish) => {
                store.put(record);
                finish({ name: record.name, modified: record.modified });
            });
        },

        // Saves a page's changes to a project it read (or last saved) as
        // `base` ({ files, script, modified }), keeping what another page
        // saved since: both pages' changes are joined file by file
        // (mergeProjects), this page's text winning where both changed a
        // file. Gives { name, modified, project: what is kept now,
        // conflicts: the files both changed, replaced: the other page's
        // version when there were conflicts, else null }. Without a base,
        // or when nothing was saved since, it saves as save() does.
        saveChanges(project, base) {
            try {
                checkProject(project);
            } catch (error) {
                return Promise.reject(error);
            }
            const mine = copyProject(project);
            return transact(db, PROJECTS, 'readwrite', `save the project "${project.name}"`, (store, finish) => {
                const request = store.get(mine.name);
                request.onsuccess = () => {
                    const kept = request.result;
                    let joined = mine;
                    let conflicts = [];
                    if (kept !== undefined && base && kept.modified !== base.modified) {
                        ({ project: joined, conflicts } = mergeProjects(base, kept, mine));
                        joined = copyProject(joined);
                    }
                    // Later than what is kept, whatever the clock says: a
                    // page knows a save came after its base by its time.
                    const modified = kept === undefined ? now() : Math.max(now(), kept.modified + 1);
                    store.put({ ...joined, modified });
                    finish({
                        name: joined.name,
                        modified,
                        project: joined,
                        conflicts,
                        replaced: conflicts.length ? copyProject(kept) : null,
                    });
                };
            });
        },

        // Deletes a project; gives whether there was one.
        remove(name) {
            if (typeof name !== 'string') return Promise.resolve(false);
            return transact(db, PROJECTS, 'readwrite', `delete the project "${name}"`, (store, finish) => {
                const request = store.get(name);
                request.onsuccess = () => {
                    finish(request.result !== undefined);
                    if (request.result !== undefined) store.delete(name);
                };
            });
        },

        // Gives the project a new name, never replacing another project;
        // gives { name, modified }.
        rename(oldName, newName) {
            const problem = projectNameProblem(newName);
            if (problem) return Promise.reject(new Error(problem));
            if (typeof oldName !== 'string') return Promise.reject(new Error('There is no such project to rename.'));
            const action = `rename the project "${oldName}"`;
            return transact(db, PROJECTS, 'readwrite', action, (store, finish, refuse) => {
                const oldRequest = store.get(oldName);
                const newRequest = store.get(newName);
                // Requests of a transaction succeed in order: both are known here.
                newRequest.onsuccess = () => {
                    const record = oldRequest.result;
                    if (record === undefined) {
                        refuse(new Error(`There is no project named "${oldName}" to rename.`));
                    } else if (oldName === newName) {
                        finish({ name: record.name, modified: record.modified });
                    } else if (newRequest.result !== undefined) {
                        refuse(new Error(`A project named "${newName}" already exists; choose another name.`));
                    } else {
                        const renamed = { ...record, name: newName, modified: now() };
                        store.delete(oldName);
                        store.put(renamed);
                        finish({ name: renamed.name, modified: renamed.modified });
                    }
                };
            });
        },

        // The value kept under key, or undefined.
        getSetting(key) {
            try {
                checkSettingKey(key);
            } catch (error) {
                return Promise.reject(error);
            }
            return transact(db, SETTINGS, 'readonly', `read the setting "${key}"`, (store, finish) => {
                const request = store.get(key);
                request.onsuccess = () => finish(request.result);
            });
        },

        // Keeps value (anything the browser can copy) under key; undefined removes it.
        setSetting(key, value) {
            try {
                checkSettingKey(key);
            } catch (error) {
                return Promise.reject(error);
            }
            return transact(db, SETTINGS, 'readwrite', `keep the setting "${key}"`, (store) => {
                if (value === undefined) store.delete(key);
                else store.put(value, key);
            });
        },

        close() {
            db.close();
        },
    };
}
