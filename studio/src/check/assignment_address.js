// The two addresses that open an assignment in the studio: the file itself
// in the address ("#a=" and its bytes in base64url), or the path of an
// assignment file on the studio's own host ("#assignment=" and the path,
// relative to the studio's page). A file elsewhere is never fetched: an
// address from a stranger cannot make the page load from another site.
import {fromBase64Url} from '../projects/share.js';
import {AssignmentError, MAX_FILE_BYTES} from './assignment_file.js';

const INLINE = 'a=';
const HOSTED = 'assignment=';

// Whether the fragment (with its '#') names an assignment.
export function isAssignmentAddress(hash) {
    return hash.startsWith('#' + INLINE) || hash.startsWith('#' + HOSTED);
}

// The assignment file's bytes an address names (its fragment, and the
// page's base address to read a path against); `fetch` reads a file of
// this host. Throws an AssignmentError that says in one line what is wrong.
export async function assignmentFromAddress(hash, base, fetchFile = fetch) {
    const text = hash.replace(/^#/, '');
    if (text.startsWith(INLINE)) {
        const body = text.slice(INLINE.length);
        if (body.length > (MAX_FILE_BYTES * 4) / 3 + 4) throw new AssignmentError('the assignment file is larger than 16 MB');
        const bytes = fromBase64Url(body);
        if (!bytes || bytes.length === 0) {
            throw new AssignmentError('the address is cut short or damaged: it carries no assignment that can be read');
        }
        return bytes;
    }
    let path;
    try {
        path = decodeURIComponent(text.slice(HOSTED.length));
    } catch {
        throw new AssignmentError('the address of the assignment is damaged');
    }
    let url;
    try {
        url = new URL(path, base);
    } catch {
        url = null;
    }
    const home = new URL(base);
    if (!path || !url || url.origin !== home.origin || !/^https?:$/.test(url.protocol)) {
        throw new AssignmentError('an assignment\'s address must name a file on this studio\'s own host');
    }
    let response;
    try {
        response = await fetchFile(url.href, {credentials: 'same-origin'});
    } catch {
        throw new AssignmentError(`${url.pathname} could not be read: the host did not answer`);
    }
    if (!response.ok) throw new AssignmentError(`${url.pathname} could not be read (the host says ${response.status})`);
    if (Number(response.headers.get('content-length')) > MAX_FILE_BYTES) {
        throw new AssignmentError('the assignment file is larger than 16 MB');
    }
    return new Uint8Array(await response.arrayBuffer());
}
