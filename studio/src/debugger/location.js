// Where a variable is: its DWARF location expression evaluated for a frame,
// as clang writes them for WebAssembly at -O0 (DW_OP_fbreg k, sometimes
// then DW_OP_deref; DW_OP_addr for globals; a constant with
// DW_OP_stack_value). A member's location (a virtual base's) starts from
// the object's address. What is not understood gives null: the value is
// then written as optimized out.

// A memory access outside the program's memory, at `address`.
export class MemoryError extends Error {
    constructor(address) {
        super('Cannot access memory at address 0x' + Math.max(0, address).toString(16));
        this.address = address;
    }
}

const MAX_STACK = 64;

// Evaluates `expression` (bytes); `frameBase` a number (or null),
// `readWord(address)` the 32-bit word there (throws MemoryError), `start`
// what the stack starts with, `locals` the frame's WebAssembly locals
// where known (by index). {address} or {value}, or null.
export function evaluate(expression, {frameBase = null, readWord, addressSize = 4, start = [], locals = null}) {
    const stack = [...start];
    let at = 0;
    const u8 = () => {
        if (at >= expression.length) throw new Error('past the end');
        return expression[at++];
    };
    const uleb = () => {
        let value = 0;
        let shift = 0;
        for (;;) {
            const b = u8();
            value += (b & 0x7f) * 2 ** shift;
            shift += 7;
            if (!(b & 0x80)) return value;
            if (shift > 63) throw new Error('too long');
        }
    };
    const sleb = () => {
        let value = 0;
        let shift = 0;
        let b;
        do {
            b = u8();
            value += (b & 0x7f) * 2 ** shift;
            shift += 7;
            if (shift > 63) throw new Error('too long');
        } while (b & 0x80);
        return b & 0x40 ? value - 2 ** shift : value;
    };
    const fixed = (size, signed) => {
        let value = 0;
        for (let i = 0; i < size; i++) value += u8() * 2 ** (8 * i);
        if (signed && value >= 2 ** (8 * size - 1)) value -= 2 ** (8 * size);
        return value;
    };
    const pop = () => {
        if (!stack.length) throw new Error('an empty stack');
        return stack.pop();
    };
    const push = (v) => {
        if (stack.length >= MAX_STACK) throw new Error('too deep');
        stack.push(v);
    };
    const wrap = (v) => ((v % 2 ** 32) + 2 ** 32) % 2 ** 32;
    try {
        while (at < expression.length) {
            const op = u8();
            if (op >= 0x30 && op <= 0x4f) { // lit0..lit31
                push(op - 0x30);
                continue;
            }
            switch (op) {
            case 0x03: push(fixed(addressSize, false)); break; // addr
            case 0x06: push(readWord(wrap(pop()))); break; // deref
            case 0x08: push(fixed(1, false)); break;
            case 0x09: push(fixed(1, true)); break;
            case 0x0a: push(fixed(2, false)); break;
            case 0x0b: push(fixed(2, true)); break;
            case 0x0c: push(fixed(4, false)); break;
            case 0x0d: push(fixed(4, true)); break;
            case 0x0e: push(fixed(8, false)); break;
            case 0x0f: push(fixed(8, true)); break;
            case 0x10: push(uleb()); break; // constu
            case 0x11: push(sleb()); break; // consts
            case 0x12: push(stack[stack.length - 1] ?? pop()); break; // dup
            case 0x13: pop(); break; // drop
            case 0x14: push(stack[stack.length - 2] ?? pop()); break; // over
            case 0x16: { // swap
                const a = pop();
                const b = pop();
                push(a);
                push(b);
                break;
            }
            case 0x1c: { // minus
                const a = pop();
                push(pop() - a);
                break;
            }
            case 0x22: push(pop() + pop()); break; // plus
            case 0x23: push(pop() + uleb()); break; // plus_uconst
            case 0x91: // fbreg
                if (frameBase === null) return null;
                push(frameBase + sleb());
                break;
            case 0x9f: // stack_value
                return at === expression.length ? {value: pop()} : null;
            case 0xed: { // WASM_location: a local's value (what a parameter passed in one holds)
                if (u8() !== 0) return null;
                const value = locals ? locals[uleb()] : undefined;
                if (!Number.isSafeInteger(value)) return null;
                push(value);
                break;
            }
            default:
                return null; // registers, pieces, WebAssembly locals: not known here
            }
        }
        if (!stack.length) return null;
        return {address: wrap(pop())};
    } catch (e) {
        if (e instanceof MemoryError) throw e;
        return null;
    }
}
