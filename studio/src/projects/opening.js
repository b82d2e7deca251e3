// Which project the page opens at start-up when its address carries one,
// weighed against the copy the browser keeps under that name, so that an
// address never silently replaces newer work, nor newer work an address.
//
// The tab's record ({ address, shared, at }) is what this tab last wrote
// into its address, and when (milliseconds since 1970): it lives as long
// as the tab, across reloads. An address equal to it is the tab's own (a
// reload); any other is a link the student opened.

import { sameContents } from './project.js';


// address: the fragment; fromAddress: the project it carries (or null);
// kept: the browser's project of that name (with its modified time), or
// null. Gives null when the address carries no project, else
// { project, shared, note, other }: the project to open, whether it stays
// out of the browser's projects (shared) until saved, and when the address
// and the kept copy differ a one-line note and the other version, which
// the student can open in its place ({ project, shared }).
export function chooseOpening({ address, fromAddress, kept, tab }) {
    if (!fromAddress) return null;
    const own = !!tab && tab.address === address;
    if (!kept) {
        // A tab's own project whose save did not finish is kept now.
        return { project: fromAddress, shared: !(own && !tab.shared), note: null, other: null };
    }
    if (sameContents(kept, fromAddress)) return { project: kept, shared: false, note: null, other: null };
    const name = JSON.stringify(fromAddress.name);
    if (own && !tab.shared) {
        if (tab.at > kept.modified) {
            // The tab wrote its address after the last save that finished.
            return { project: fromAddress, shared: false, note: null, other: null };
        }
        return {
            project: kept,
            shared: false,
            note: `${name} was changed in another tab since this tab showed it: that version is open.`,
            other: { project: fromAddress, shared: true, label: 'Open this tab\'s earlier version' },
        };
    }
    return {
        project: fromAddress,
        shared: true,
        note: `This browser keeps a different project named ${name}: the address's version is open.`,
        other: { project: kept, shared: false, label: 'Open the kept one' },
    };
}
