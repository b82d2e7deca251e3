// An IndexedDB in memory for the project store's tests: the part of the API
// store.js uses, with the rules that catch mistakes in using it. Requests
// succeed in order, one event-loop turn apart; a transaction takes requests
// only while it is active (when made, and in its requests' event handlers)
// and commits when it has none left, or is rolled back whole on abort or
// when a handler throws; values are copied in and out (structured clone);
// transactions run one at a time. `quotaBytes` makes a commit that would
// keep more (counted as JSON text) fail with QuotaExceededError.

const turn = () => new Promise((resolve) => setImmediate(resolve));

function domError(name, message) {
    return new DOMException(message, name);
}

function checkKey(key) {
    const valid = (typeof key === 'number' && !Number.isNaN(key)) || typeof key === 'string';
    if (!valid) throw domError('DataError', `not a valid key: ${String(key)}`);
    return key;
}

// Numbers before strings, as IndexedDB orders keys.
function compareKeys(a, b) {
    if (typeof a !== typeof b) return typeof a === 'number' ? -1 : 1;
    return a < b ? -1 : a > b ? 1 : 0;
}

class Request {
    constructor(transaction) {
        this.transaction = transaction;
        this.result = undefined;
        this.error = null;
        this.onsuccess = null;
        this.onerror = null;
    }
}

class Index {
    constructor(store, keyPath) {
        this.store = store;
        this.keyPath = keyPath;
    }

    openKeyCursor(range = null, direction = 'next') {
        if (range !== null) throw new Error('memory IndexedDB: key ranges are not implemented');
        const { store } = this;
        return store.transaction.request((records) => {
            const entries = [];
            for (const [primaryKey, value] of records) {
                const key = value[this.keyPath];
                try {
                    checkKey(key);
                } catch {
                    continue; // records without a valid index key are not in the index
                }
                entries.push({ key, primaryKey });
            }
            entries.sort((a, b) => compareKeys(a.key, b.key) || compareKeys(a.primaryKey, b.primaryKey));
            if (direction === 'prev') entries.reverse();
            else if (direction !== 'next') throw new Error(`memory IndexedDB: direction ${direction} is not implemented`);
            return entries;
        }, true);
    }
}

class ObjectStore {
    constructor(transaction, name) {
        this.transaction = transaction;
        this.name = name;
        this.schema = transaction.db.schema.get(name);
    }

    index(name) {
        const keyPath = this.schema.indexes.get(name);
        if (keyPath === undefined) throw domError('NotFoundError', `no index ${name}`);
        return new Index(this, keyPath);
    }

    get(key) {
        checkKey(key);
        return this.transaction.request((records) =>
            records.has(key) ? structuredClone(records.get(key)) : undefined
        );
    }

    put(value, key) {
        this.transaction.checkWritable();
        const { keyPath } = this.schema;
        if (keyPath !== null && key !== undefined) throw domError('DataError', 'a key was given to a store with a key path');
        const copy = structuredClone(value); // DataCloneError here, as in a browser
        const recordKey = checkKey(keyPath !== null ? copy[keyPath] : key);
        return this.transaction.request((records) => {
            records.set(recordKey, copy);
            return recordKey;
        });
    }

    delete(key) {
        this.transaction.checkWritable();
        checkKey(key);
        return this.transaction.request((records) => {
            records.delete(key);
            return undefined;
        });
    }
}

class Transaction {
    constructor(db, names, mode) {
        this.db = db;
        this.names = names;
        this.mode = mode;
        this.error = null;
        this.oncomplete = null;
        this.onabort = null;
        this.onerror = null;
        this.active = true;
        this.finished = false;
        this.pending = [];
        // The data this transaction sees and changes: a copy of each store's
        // records, written back on commit.
        this.working = null;
        // Inactive once the task that made it ends, even while it waits its turn.
        setImmediate(() => {
            this.active = false;
        });
    }

    objectStore(name) {
        if (!this.names.includes(name)) throw domError('NotFoundError', `${name} is not in this transaction`);
        if (this.finished) throw domError('InvalidStateError', 'the transaction has finished');
        return new ObjectStore(this, name);
    }

    checkWritable() {
        if (this.mode === 'readonly') throw domError('ReadOnlyError', 'the transaction is read-only');
    }

    // Queues work(records) on the store of the current objectStore call.
    request(work, cursor = false) {
        if (!this.active || this.finished) {
            throw domError('TransactionInactiveError', 'a request was placed on a transaction that is not active');
        }
        // store.js uses one store per transaction; so does this double.
        if (this.names.length !== 1) throw new Error('memory IndexedDB: one store per transaction');
        const request = new Request(this);
        this.pending.push({ request, work, cursor });
        return request;
    }

    abort() {
        if (this.finished) throw domError('InvalidStateError', 'the transaction has finished');
        this.abortWith(null);
    }

    abortWith(error) {
        this.finished = true;
        this.error = error;
        this.pending = [];
        this.aborted = true;
    }

    // Runs a handler while the transaction is active; an exception in it
    // aborts the transaction, as in a browser.
    dispatch(handler, request) {
        if (typeof handler !== 'function') return;
        this.active = true;
        try {
            handler.call(request, { target: request });
        } catch (error) {
            this.db.factory.uncaught.push(error);
            if (!this.finished) this.abortWith(domError('AbortError', 'an event handler threw'));
        }
    }

    async run() {
        const store = this.names[0];
        this.working = new Map(this.db.data.get(store));
        await turn(); // the creating task has ended
        while (!this.finished && this.pending.length > 0) {
            const { request, work, cursor } = this.pending.shift();
            if (cursor) {
                const entries = work(this.working);
                for (let i = 0; ; i++) {
                    let advanced = false;
                    request.result =
                        i < entries.length
                            ? { key: entries[i].key, primaryKey: entries[i].primaryKey, continue: () => (advanced = true) }
                            : null;
                    this.dispatch(request.onsuccess, request);
                    await turn();
                    this.active = false;
                    if (this.finished || !advanced || i >= entries.length) break;
                }
            } else {
                request.result = work(this.working);
                this.dispatch(request.onsuccess, request);
                await turn();
                this.active = false;
            }
        }
        if (!this.finished) {
            const quota = this.db.factory.quotaBytes;
            if (quota !== undefined && this.db.factory.bytesWith(this.db, store, this.working) > quota) {
                this.abortWith(domError('QuotaExceededError', 'the quota has been exceeded'));
            }
        }
        this.active = false;
        if (this.aborted) {
            this.dispatch(this.onabort, this);
            return;
        }
        this.finished = true;
        this.db.data.set(store, this.working);
        this.dispatch(this.oncomplete, this);
    }
}

class Database {
    constructor(factory, name) {
        this.factory = factory;
        this.name = name;
        this.version = 0;
        this.schema = new Map(); // store name -> { keyPath, indexes: Map(name -> keyPath) }
        this.data = new Map(); // store name -> Map(key -> value)
    }
}

class Connection {
    constructor(database) {
        this.database = database;
        this.closed = false;
        this.upgrading = false;
        this.onversionchange = null;
    }

    get schema() {
        return this.database.schema;
    }

    get data() {
        return this.database.data;
    }

    get factory() {
        return this.database.factory;
    }

    get objectStoreNames() {
        const names = [...this.database.schema.keys()];
        return { contains: (name) => names.includes(name), length: names.length };
    }

    createObjectStore(name, { keyPath = null } = {}) {
        if (!this.upgrading) throw domError('InvalidStateError', 'stores are made only while upgrading');
        if (this.database.schema.has(name)) throw domError('ConstraintError', `${name} exists`);
        const schema = { keyPath, indexes: new Map() };
        this.database.schema.set(name, schema);
        this.database.data.set(name, new Map());
        return {
            createIndex: (indexName, indexKeyPath) => {
                schema.indexes.set(indexName, indexKeyPath);
            },
        };
    }

    transaction(names, mode = 'readonly') {
        if (this.closed) throw domError('InvalidStateError', 'the connection is closed');
        const list = Array.isArray(names) ? names : [names];
        for (const name of list) {
            if (!this.database.schema.has(name)) throw domError('NotFoundError', `no store ${name}`);
        }
        const transaction = new Transaction(this, list, mode);
        this.factory.schedule(transaction);
        return transaction;
    }

    close() {
        this.closed = true;
    }
}

export class MemoryIndexedDB {
    constructor({ quotaBytes } = {}) {
        this.quotaBytes = quotaBytes;
        this.databases = new Map();
        this.queue = Promise.resolve();
        this.uncaught = []; // exceptions thrown by event handlers, for the tests to look at
    }

    // Transactions run one after another, in the order they were made.
    schedule(transaction) {
        this.queue = this.queue.then(() => transaction.run());
    }

    bytesWith(connection, storeName, records) {
        let bytes = 0;
        for (const [name, stored] of connection.data) {
            for (const [key, value] of name === storeName ? records : stored) {
                bytes += JSON.stringify(key).length + JSON.stringify(value ?? null).length;
            }
        }
        return bytes;
    }

    open(name, version = 1) {
        const request = new Request(null);
        request.onupgradeneeded = null;
        request.onblocked = null;
        setImmediate(() => {
            let database = this.databases.get(name);
            if (!database) {
                database = new Database(this, name);
                this.databases.set(name, database);
            }
            if (version < database.version) {
                request.error = domError('VersionError', 'the database is newer');
                request.onerror?.({ target: request });
                return;
            }
            const connection = new Connection(database);
            request.result = connection;
            if (version > database.version) {
                database.version = version;
                connection.upgrading = true;
                request.onupgradeneeded?.({ target: request, oldVersion: 0, newVersion: version });
                connection.upgrading = false;
            }
            request.onsuccess?.({ target: request });
        });
        return request;
    }
}
