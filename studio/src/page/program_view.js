// The page's view of a running program: each of its windows as a panel
// (title with a close box, menu bar, canvas) showing the pixels it presents,
// and the clicks, keys and menu choices made in the view turned into the
// layer's input records, as a Windows program would see them. Keys count
// only while the view has the keyboard: the page around it keeps its own.
// program_view.css gives the panels their look.

// The layer's input kinds (BackendInput::Kind) used here.
const CLICK = 0, KEY_DOWN = 1, KEY_UP = 2, MENU_COMMAND = 3, CLOSE = 4;
const VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PACKET = 0xE7;

// Windows-1252 characters 0x80..0x9F by code point (0 where it has none).
const HIGH = [0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
              0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D,
              0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E,
              0x0178];

function cp1252Byte(codePoint) {
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return codePoint;
    const i = HIGH.indexOf(codePoint);
    return i >= 0 ? 0x80 + i : 0;
}

// Text whose characters are Windows-1252 bytes (menu texts come as \u00XX)
// as the characters they stand for. Text already decoded stays as it is.
function cp1252Text(text) {
    return text.replace(/[\u0080-\u009F]/g, (c) => {
        const mapped = HIGH[c.charCodeAt(0) - 0x80];
        return mapped ? String.fromCharCode(mapped) : c;
    });
}

// Virtual-key codes of keys whose code is not their character.
const NAMED_KEYS = {
    Backspace: 0x08, Tab: 0x09, Enter: 0x0D, Shift: VK_SHIFT, Control: VK_CONTROL,
    Alt: VK_MENU, Pause: 0x13, CapsLock: 0x14, Escape: 0x1B, ' ': 0x20, PageUp: 0x21,
    PageDown: 0x22, End: 0x23, Home: 0x24, ArrowLeft: 0x25, ArrowUp: 0x26,
    ArrowRight: 0x27, ArrowDown: 0x28, Insert: 0x2D, Delete: 0x2E, Meta: 0x5B,
    ContextMenu: 0x5D, NumLock: 0x90, ScrollLock: 0x91,
};
const PUNCTUATION_CODES = {
    Semicolon: 0xBA, Equal: 0xBB, Comma: 0xBC, Minus: 0xBD, Period: 0xBE, Slash: 0xBF,
    Backquote: 0xC0, BracketLeft: 0xDB, Backslash: 0xDC, BracketRight: 0xDD, Quote: 0xDE,
};
// How long after Escape a Tab leaves the program's window (ms).
const LEAVING_MS = 2000;
const MODIFIERS = ['Shift', 'Control', 'Alt', 'Meta'];
// Characters that Windows types for these keys.
const KEY_CHARACTERS = {Backspace: 8, Tab: 9, Enter: 13, Escape: 27};

function virtualKey(event, ch) {
    const key = event.key;
    if (key.length === 1 && /[a-z]/i.test(key)) return key.toUpperCase().charCodeAt(0);
    if (/^Key[A-Z]$/.test(event.code)) return event.code.charCodeAt(3);
    if (/^Digit[0-9]$/.test(event.code)) return event.code.charCodeAt(5);
    if (/^Numpad[0-9]$/.test(event.code)) return 0x60 + event.code.charCodeAt(6) - 48;
    if (/^F([1-9]|1[0-9]|2[0-4])$/.test(key)) return 0x6F + parseInt(key.substring(1), 10);
    if (Object.hasOwn(NAMED_KEYS, key)) return NAMED_KEYS[key];
    if (Object.hasOwn(PUNCTUATION_CODES, event.code)) return PUNCTUATION_CODES[event.code];
    return ch !== 0 ? VK_PACKET : 0;
}

// The Windows-1252 character a key down types, as TranslateMessage gives it.
function typedCharacter(event) {
    if (Object.hasOwn(KEY_CHARACTERS, event.key)) return KEY_CHARACTERS[event.key];
    const chars = Array.from(event.key);
    if (chars.length !== 1) return 0;
    const code = chars[0].codePointAt(0);
    if (event.ctrlKey && !event.altKey) {
        // Ctrl with a letter types its control character (Ctrl+R is 18).
        return /[a-z]/i.test(chars[0]) ? code & 0x1F : 0;
    }
    return cp1252Byte(code);
}

// Whole device pixels per client pixel: the canvas holds that multiple,
// nearest pixel, so the picture is never blurred.
function deviceScale() {
    return Math.max(1, Math.ceil((window.devicePixelRatio || 1) - 0.001));
}

function element(tag, className, parent) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (parent) parent.appendChild(e);
    return e;
}

// "&Run" as text with its mnemonic underlined ("&&" is an ampersand); the
// mnemonic's letter in lower case, or ''.
function labelled(parent, text) {
    let mnemonic = '';
    for (let i = 0; i < text.length; i++) {
        let c = text[i];
        if (c === '&' && i + 1 < text.length) {
            i++;
            if (text[i] !== '&' && !mnemonic) {
                mnemonic = text[i].toLowerCase();
                element('u', '', parent).textContent = text[i];
                continue;
            }
            c = text[i];
        }
        parent.appendChild(document.createTextNode(c));
    }
    return mnemonic;
}

export class ProgramView {
    // `send(record)` delivers one input record (9 ints) to the program. The
    // run's first window (the package's graphics window) goes into
    // `container`; later ones (its text window) into `others` when given,
    // an element the page lays out apart.
    constructor(container, send, {others = null} = {}) {
        this.container = container;
        this.others = others;
        this.send = send;
        this.windows = new Map();
        this.openMenu = null;
        this.isEnded = false;
        this.keysDown = new Map(); // virtual key -> the window that saw it go down
        this.focusWanted = null;   // focus() before any window was shown: {from}
        this.escapedAt = -Infinity; // when Escape went down, the last key the view saw

        const hosts = [container, others].filter(Boolean);
        for (const place of hosts) {
            place.classList.add('dovra-view');
            place.textContent = '';
        }
        this.host = element('div', 'dovra-windows', container);
        this.otherHost = others ? element('div', 'dovra-windows', others) : this.host;
        this.status = element('p', 'dovra-status', container);
        this.status.setAttribute('role', 'status');
        this.status.hidden = true;

        for (const place of hosts) {
            place.addEventListener('keydown', (event) => this.keyDown(event));
            place.addEventListener('keyup', (event) => this.keyUp(event));
            place.addEventListener('focusout', (event) => {
                if (!hosts.some((h) => h.contains(event.relatedTarget))) this.leave();
            });
            place.addEventListener('mousedown', (event) => {
                const open = this.openMenu;
                if (open && !open.popup.contains(event.target) && !open.window.menuBar.contains(event.target)) {
                    this.closeMenu();
                }
            });
        }
        this.watchScale();
        // A picture shown smaller than its pixels is smoothed, so that thin
        // lines stay seen; at its size or larger, each pixel stays sharp.
        this.shrunk = new ResizeObserver((entries) => {
            for (const entry of entries) {
                const canvas = entry.target;
                canvas.classList.toggle('dovra-shrunk', canvas.clientWidth < canvas.width / canvas.dovraScale - 0.5);
            }
        });
    }

    // ---- The program's calls ----

    createWindow(id, title, width, height) {
        if (this.windows.has(id)) this.destroyWindow(id);
        const w = {id, title: cp1252Text(title), width, height, image: null, menus: []};
        w.panel = element('section', 'dovra-window', this.host.firstChild ? this.otherHost : this.host);
        w.panel.hidden = true;
        w.panel.tabIndex = -1;
        w.panel.setAttribute('aria-label', w.title);
        const caption = element('div', 'dovra-caption', w.panel);
        element('span', 'dovra-title', caption).textContent = w.title;
        w.closeBox = element('button', 'dovra-close', caption);
        w.closeBox.type = 'button';
        w.closeBox.tabIndex = -1;
        w.closeBox.title = 'Close';
        w.closeBox.setAttribute('aria-label', 'Close ' + w.title);
        w.closeBox.textContent = '\u00D7';
        w.closeBox.addEventListener('mousedown', (event) => event.preventDefault());
        w.closeBox.addEventListener('click', () => {
            this.closeMenu();
            this.post([CLOSE, id, 0, 0, 0, 0, 0, 0, 0]);
        });
        w.menuBar = element('div', 'dovra-menu-bar', w.panel);
        w.menuBar.setAttribute('role', 'menubar');
        w.menuBar.hidden = true;
        w.canvas = element('canvas', 'dovra-client', w.panel);
        w.canvas.id = 'dovra-canvas-' + id;
        w.canvas.tabIndex = 0;
        w.canvas.setAttribute('aria-label', w.title);
        w.source = document.createElement('canvas');
        w.canvas.addEventListener('mousedown', (event) => this.canvasDown(w, event));
        this.shrunk.observe(w.canvas);
        this.windows.set(id, w);
        this.sizeCanvas(w);
    }

    showWindow(id, visible) {
        const w = this.windows.get(id);
        if (!w) return;
        const hadKeyboard = w.panel.contains(document.activeElement);
        w.panel.hidden = !visible;
        if (!visible && this.openMenu && this.openMenu.window === w) this.closeMenu();
        if (!visible && hadKeyboard) {
            // As Windows activates another window when the active one is
            // hidden: the keyboard goes to a window still shown.
            const other = this.graphicsWindow(false);
            if (other) other.canvas.focus({preventScroll: true});
        }
        const wanted = this.focusWanted;
        if (visible && wanted && (document.activeElement === wanted.from || document.activeElement === wanted.holder)) {
            this.focus();
        }
    }

    // The client area's new size; the picture comes with the next present.
    resizeWindow(id, width, height) {
        const w = this.windows.get(id);
        if (!w) return;
        w.width = width;
        w.height = height;
        this.sizeCanvas(w);
        this.redraw(w);
    }

    destroyWindow(id) {
        const w = this.windows.get(id);
        if (!w) return;
        if (this.openMenu && this.openMenu.window === w) this.closeMenu();
        this.shrunk.unobserve(w.canvas);
        w.panel.remove();
        this.windows.delete(id);
    }

    // Client pixels, 0x00RRGGBB (the top byte is not looked at), made opaque:
    // the boxes of the picture that changed (x, y, width, height each, inside
    // the picture, as the runtime checked them; the whole picture when none
    // are given), their pixels one box after the other.
    present(id, pixels, width, height, boxes = Int32Array.of(0, 0, width, height)) {
        const w = this.windows.get(id);
        if (!w || width <= 0 || height <= 0) return;
        if (!w.image || w.image.width !== width || w.image.height !== height) {
            w.image = new ImageData(width, height);
            w.rgba = new Uint32Array(w.image.data.buffer);
            w.source.width = width;
            w.source.height = height;
        }
        // ImageData is R, G, B, A in memory: 0xAABBGGRR as a little-endian int.
        const out = w.rgba;
        let from = 0;
        for (let b = 0; b + 3 < boxes.length; b += 4) {
            const [x, y, bw, bh] = boxes.subarray(b, b + 4);
            for (let row = y; row < y + bh; row++) {
                let to = row * width + x;
                for (const end = from + bw; from < end; from++, to++) {
                    const p = pixels[from];
                    out[to] = 0xFF000000 | ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >>> 16) & 0xFF);
                }
            }
            this.redraw(w, x, y, bw, bh);
        }
    }

    // The picture a window shows, 0x00RRGGBB, or null.
    picture(id) {
        const w = this.windows.get(id);
        if (!w || !w.image) return null;
        const pixels = new Uint32Array(w.rgba.length);
        for (let i = 0; i < pixels.length; i++) {
            const p = w.rgba[i];
            pixels[i] = ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >>> 16) & 0xFF);
        }
        return {pixels, width: w.image.width, height: w.image.height};
    }

    setMenu(id, json) {
        const w = this.windows.get(id);
        if (!w) return;
        const open = this.openMenu && this.openMenu.window === w ? this.openMenu : null;
        const wasOpen = open ? w.menus.indexOf(open.entry) : -1;
        const active = open ? open.active : -1;
        if (open) this.closeMenu();
        w.menuBar.textContent = '';
        w.menus = [];
        for (const item of JSON.parse(json)) {
            if (item.separator) continue;
            const button = element('button', 'dovra-menu-title', w.menuBar);
            button.type = 'button';
            button.tabIndex = -1;
            button.setAttribute('role', 'menuitem');
            const entry = {item, button, mnemonic: labelled(button, cp1252Text(item.text))};
            button.disabled = !!item.grayed;
            button.addEventListener('mousedown', (event) => {
                event.preventDefault();
                if (this.openMenu && this.openMenu.entry === entry) this.closeMenu();
                else this.activate(w, entry, false);
            });
            w.menus.push(entry);
        }
        w.menuBar.hidden = w.menus.length === 0;
        if (wasOpen >= 0 && wasOpen < w.menus.length && w.menus[wasOpen].item.items) {
            // The menu changed while open (a check mark moved): shown again.
            this.showMenu(w, w.menus[wasOpen], false);
            if (active >= 0 && active < this.openMenu.rows.length) this.highlight(active);
        }
    }

    // ---- The page's calls ----

    // The program is over: its pictures stay, its input stops.
    ended(message) {
        this.closeMenu();
        this.isEnded = true;
        this.keysDown.clear();
        this.focusWanted = null;
        this.container.classList.add('dovra-ended');
        for (const w of this.windows.values()) w.closeBox.disabled = true;
        this.others?.classList.add('dovra-ended');
        this.status.textContent = message || '';
        this.status.hidden = !message;
    }

    // A new Run that could not start (its compile failed): the last run's
    // pictures stay, marked as that run's (studio.css dims them), with its
    // menus and input stopped and `message` under them. Nothing without
    // pictures.
    outdated(message = 'This picture is from the last run: the program is not running.') {
        if (!this.windows.size) return;
        this.ended(message);
        this.container.classList.add('dovra-outdated');
        this.others?.classList.add('dovra-outdated');
        for (const w of this.windows.values()) {
            for (const entry of w.menus) entry.button.setAttribute('aria-disabled', 'true');
        }
    }

    // Every window gone, ready for a new run.
    clear() {
        this.closeMenu();
        for (const id of [...this.windows.keys()]) this.destroyWindow(id);
        this.isEnded = false;
        this.keysDown.clear();
        this.focusWanted = null;
        this.container.classList.remove('dovra-ended', 'dovra-outdated');
        this.others?.classList.remove('dovra-ended', 'dovra-outdated');
        this.status.textContent = '';
        this.status.hidden = true;
    }

    // Gives the graphics window (the one with a menu bar) the keyboard;
    // before it is shown, gives it when it appears, unless the keyboard
    // went elsewhere meanwhile. A window without a menu shown first (the
    // text window) holds the keyboard only until the graphics window shows.
    focus() {
        const w = this.graphicsWindow(false);
        if (w) w.canvas.focus({preventScroll: true});
        if (w && w.menus.length) {
            this.focusWanted = null;
        } else if (!this.isEnded) {
            this.focusWanted = {from: this.focusWanted?.from ?? document.activeElement, holder: w?.canvas};
        }
    }

    // Lets go of the browser's display-scale watch (the view is thrown away).
    dispose() {
        this.clear();
        this.shrunk.disconnect();
        window.removeEventListener('resize', this.rescale);
        this.scaleQuery.removeEventListener('change', this.rescale);
    }

    // ---- Pictures ----

    sizeCanvas(w) {
        const scale = deviceScale();
        w.scale = scale;
        w.canvas.dovraScale = scale;
        w.canvas.width = w.width * scale;
        w.canvas.height = w.height * scale;
        // The panel is as wide as the client area, as a window's frame is:
        // a long title is cut short and the menu bar wraps. Where the page
        // is narrower, the panel and its picture shrink to fit (the canvas
        // follows the panel's width at the picture's proportions); clicks
        // are counted in the picture's own pixels all the same.
        w.panel.style.width = w.width + 'px';
        w.panel.style.setProperty('--client-ratio', `${w.width} / ${w.height}`);
        w.panel.style.setProperty('--client-width', w.width + 'px');
        w.context = w.canvas.getContext('2d', {alpha: false});
        w.context.imageSmoothingEnabled = false;
    }

    // The last picture at the window's top-left corner, a client pixel as
    // scale x scale device pixels.
    // Puts the picture's box (x, y, width, height; all of it when not
    // given) into the canvas.
    redraw(w, x = 0, y = 0, width = w.image?.width, height = w.image?.height) {
        if (!w.image) return;
        if (w.scale === 1) {
            w.context.putImageData(w.image, 0, 0, x, y, width, height);
            return;
        }
        w.source.getContext('2d').putImageData(w.image, 0, 0, x, y, width, height);
        w.context.imageSmoothingEnabled = false;
        const s = w.scale;
        w.context.drawImage(w.source, x, y, width, height, x * s, y * s, width * s, height * s);
    }

    // The display's scale changes with the browser's zoom (which resizes
    // the viewport too) or on another screen (which only the media query
    // tells).
    watchScale() {
        this.rescale = () => {
            for (const w of this.windows.values()) {
                if (w.scale !== deviceScale()) {
                    this.sizeCanvas(w);
                    this.redraw(w);
                }
            }
            this.scaleQuery?.removeEventListener('change', this.rescale);
            this.scaleQuery = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
            this.scaleQuery.addEventListener('change', this.rescale);
        };
        window.addEventListener('resize', this.rescale);
        this.rescale();
    }

    // ---- Input ----

    post(record) {
        if (!this.isEnded) this.send(record);
    }

    canvasDown(w, event) {
        if (event.button !== 0) return;
        // The position first: focusing may scroll the page. A canvas whose
        // box the page's layout puts between two pixels is drawn from the
        // whole pixel nearest its corner: the pixels are counted from there.
        // A position in whole page pixels stands for the pixel's middle:
        // in a picture drawn smaller than its pixels, the picture's pixel
        // there is the one most of that page pixel shows.
        const r = w.canvas.getBoundingClientRect();
        const left = Math.round(r.left), top = Math.round(r.top);
        const middle = (v) => (Number.isInteger(v) ? v + 0.5 : v);
        const x = Math.floor((middle(event.clientX) - left) * w.width / (Math.round(r.right) - left));
        const y = Math.floor((middle(event.clientY) - top) * w.height / (Math.round(r.bottom) - top));
        this.closeMenu();
        w.canvas.focus({preventScroll: true});
        event.preventDefault();
        if (x < 0 || y < 0 || x >= w.width || y >= w.height) return;
        this.post([CLICK, w.id, x, y, 0, 0, 0, 0, 0]);
    }

    // The window the keys are for: the one holding the keyboard, else the
    // shown one with a menu (the graphics window), else the first shown.
    graphicsWindow(byFocus = true) {
        const shown = [...this.windows.values()].filter((w) => !w.panel.hidden);
        const focused = byFocus && shown.find((w) => w.panel.contains(document.activeElement));
        return focused || shown.find((w) => w.menus.length) || shown[0] || null;
    }

    keyDown(event) {
        if (this.isEnded || /^(INPUT|TEXTAREA|SELECT)$/.test(event.target.tagName)) return;
        if (this.openMenu) {
            event.preventDefault();
            this.menuKey(event);
            return;
        }
        const w = this.graphicsWindow();
        if (!w) return;
        // Tab is the program's key, but Escape and then Tab (as in the
        // editor) let the keyboard leave the window: it is never caught.
        if (event.key === 'Tab' && performance.now() - this.escapedAt < LEAVING_MS) {
            this.escapedAt = -Infinity;
            return;
        }
        if (!MODIFIERS.includes(event.key)) this.escapedAt = event.key === 'Escape' ? performance.now() : -Infinity;
        if (event.altKey && !event.ctrlKey && event.key.length === 1) {
            // Alt with a mnemonic opens that menu of the bar, as on Windows.
            const letter = event.key.toLowerCase();
            const entry = w.menus.find((m) => m.mnemonic === letter && !m.item.grayed);
            if (entry) {
                event.preventDefault();
                this.activate(w, entry, true);
                return;
            }
        }
        const ch = typedCharacter(event);
        const vk = virtualKey(event, ch);
        if (vk === 0) return;
        // A key of the program's: the browser's own meaning (reload, print,
        // address bar, scrolling, focus moves) must not act on it.
        event.preventDefault();
        this.keysDown.set(vk, w.id);
        this.post([KEY_DOWN, w.id, 0, 0, vk, ch, 0, 0, 0]);
    }

    // The release of a key the program saw go down, to the window that saw
    // it: a key that opened a menu or chose from it (Alt+R's R) is the
    // menu's, and Alt is released even when a menu opened meanwhile.
    keyUp(event) {
        if (this.isEnded) return;
        const vk = virtualKey(event, typedCharacter(event));
        if (!this.keysDown.has(vk)) return;
        event.preventDefault();
        const id = this.keysDown.get(vk);
        this.keysDown.delete(vk);
        this.post([KEY_UP, id, 0, 0, vk, 0, 0, 0, 0]);
    }

    // The keyboard left the view (another element, another window): the
    // keys held go up for the program, which will not see their release.
    leave() {
        this.closeMenu();
        for (const [vk, id] of this.keysDown) this.post([KEY_UP, id, 0, 0, vk, 0, 0, 0, 0]);
        this.keysDown.clear();
    }

    // ---- Menus ----

    // A title of the bar clicked or chosen by its mnemonic.
    activate(w, entry, viaKeyboard) {
        if (this.isEnded || entry.item.grayed) return;
        if (!w.panel.contains(document.activeElement)) w.canvas.focus({preventScroll: true});
        if (entry.item.items) this.showMenu(w, entry, viaKeyboard);
        else this.choose(w, entry.item);
    }

    showMenu(w, entry, viaKeyboard) {
        this.closeMenu();
        const popup = element('div', 'dovra-menu', w.panel);
        popup.setAttribute('role', 'menu');
        const button = entry.button.getBoundingClientRect();
        const panel = w.panel.getBoundingClientRect();
        popup.style.left = (button.left - panel.left - w.panel.clientLeft) + 'px';
        popup.style.top = (button.bottom - panel.top - w.panel.clientTop) + 'px';
        const rows = [], choices = [];
        const open = {window: w, entry, popup, rows, choices, active: -1};
        for (const item of entry.item.items) {
            if (item.separator) {
                element('div', 'dovra-separator', popup).setAttribute('role', 'separator');
                continue;
            }
            const row = element('div', 'dovra-item', popup);
            row.setAttribute('role', 'menuitemcheckbox');
            row.setAttribute('aria-checked', item.checked ? 'true' : 'false');
            if (item.grayed) {
                row.classList.add('grayed');
                row.setAttribute('aria-disabled', 'true');
            }
            element('span', 'dovra-check', row).textContent = item.checked ? '\u2713' : '';
            const [label, ...shortcut] = item.text.split('\t');
            const mnemonic = labelled(element('span', 'dovra-label', row), cp1252Text(label));
            element('span', 'dovra-shortcut', row).textContent = cp1252Text(shortcut.join('\t'));
            const index = rows.length;
            row.addEventListener('mousedown', (event) => event.preventDefault());
            row.addEventListener('click', () => this.choose(w, item));
            // The mouse moved onto the row (a menu opened under a mouse at
            // rest leaves the keyboard's highlight alone).
            row.addEventListener('mousemove', (event) => {
                if ((event.movementX || event.movementY) && open.active !== index) this.highlight(index);
            });
            rows.push(row);
            choices.push({item, mnemonic});
        }
        entry.button.classList.add('open');
        this.openMenu = open;
        if (viaKeyboard) this.highlight(this.nextChoice(-1, 1));
    }

    closeMenu() {
        if (!this.openMenu) return;
        this.openMenu.popup.remove();
        this.openMenu.entry.button.classList.remove('open');
        this.openMenu = null;
    }

    // A grayed item or a submenu's title chooses nothing; the menu stays.
    choose(w, item) {
        if (item.grayed || item.items) return;
        this.closeMenu();
        this.post([MENU_COMMAND, w.id, 0, 0, 0, 0, item.id, 0, 0]);
    }

    highlight(index) {
        const open = this.openMenu;
        open.rows.forEach((row, i) => row.classList.toggle('active', i === index));
        open.active = index;
    }

    // The next item that is not grayed, `step` away, round the ends.
    nextChoice(from, step) {
        const open = this.openMenu, n = open.choices.length;
        for (let k = 1; k <= n; k++) {
            const i = ((from + step * k) % n + n) % n;
            if (!open.choices[i].item.grayed) return i;
        }
        return from;
    }

    // Keys while a menu is open: arrows, Enter, Escape or Alt (which close
    // it) and mnemonics.
    menuKey(event) {
        const open = this.openMenu;
        const menus = open.window.menus;
        const at = menus.indexOf(open.entry);
        if (event.key === 'Escape' || event.key === 'Alt') {
            this.closeMenu();
        } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
            this.highlight(this.nextChoice(open.active, event.key === 'ArrowDown' ? 1 : -1));
        } else if (event.key === 'ArrowLeft' || event.key === 'ArrowRight') {
            const step = event.key === 'ArrowRight' ? 1 : menus.length - 1;
            const next = menus[(at + step) % menus.length];
            if (next.item.items && !next.item.grayed) this.showMenu(open.window, next, true);
        } else if (event.key === 'Enter') {
            if (open.active >= 0) this.choose(open.window, open.choices[open.active].item);
        } else if (event.key.length === 1 && !event.ctrlKey) {
            const letter = event.key.toLowerCase();
            const found = open.choices.find((c) => c.mnemonic === letter && !c.item.grayed);
            if (found) this.choose(open.window, found.item);
        }
    }
}
