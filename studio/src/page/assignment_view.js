// The assignment beside the editor: its title and instructions, the Check
// and Download submission buttons, and what the last Check found, check by
// check (its verdict in the grader's words, its points, its notes (where a
// program was busy at its time limit, the fault the checks found, a run
// near its limit), the feedback that names the drawings, and the expected
// picture, the student's and their difference).
import {renderInstructions} from '../check/instructions.js';

const element = (tag, className, text) => {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
};

// A picture ({width, height, rgb}) on a canvas, with a caption.
function figure(caption, picture) {
    const box = element('figure', 'check-picture');
    const canvas = element('canvas');
    canvas.width = picture.width;
    canvas.height = picture.height;
    const image = new ImageData(picture.width, picture.height);
    for (let i = 0, o = 0; o < image.data.length; i += 3, o += 4) {
        image.data[o] = picture.rgb[i];
        image.data[o + 1] = picture.rgb[i + 1];
        image.data[o + 2] = picture.rgb[i + 2];
        image.data[o + 3] = 255;
    }
    canvas.getContext('2d').putImageData(image, 0, 0);
    canvas.setAttribute('role', 'img');
    canvas.setAttribute('aria-label', caption);
    box.append(canvas, element('figcaption', '', caption));
    return box;
}

// What a result says in a few words.
export function verdictText(result) {
    if (result.result === 'equal') return 'passed';
    if (result.result === 'different') return `different: ${result.pixels} pixel${result.pixels === 1 ? '' : 's'} differ`;
    return result.reason || result.result;
}

export class AssignmentView {
    // host: the panel; the buttons' handlers are the page's.
    constructor(host, {onCheck, onDownload, onClose}) {
        this.host = host;
        this.title = element('h2', 'assignment-title');
        const actions = element('div', 'assignment-actions');
        this.checkButton = element('button', 'check-button', 'Check');
        this.checkButton.type = 'button';
        this.checkButton.id = 'check';
        this.checkButton.title = 'Compile the project and run the visible checks, as the grader runs them';
        this.checkButton.onclick = onCheck;
        const download = element('button', '', 'Download submission');
        download.type = 'button';
        download.id = 'download-submission';
        download.title = 'The project\'s files in a zip, to hand in';
        download.onclick = onDownload;
        const close = element('button', 'assignment-hide', 'Hide');
        close.type = 'button';
        close.title = 'Hide the assignment (Show assignment, at the top, shows it again)';
        close.onclick = onClose;
        actions.append(this.checkButton, download, close);
        this.summary = element('p', 'check-summary');
        this.summary.setAttribute('role', 'status');
        this.results = element('ol', 'check-results');
        this.results.setAttribute('aria-label', 'Checks');
        const details = element('details', 'instructions');
        details.open = true;
        details.append(element('summary', '', 'Instructions'));
        this.instructions = element('div');
        details.append(this.instructions);
        host.replaceChildren(this.title, actions, this.summary, this.results, details);
        this.assignment = null;
    }

    show(assignment) {
        this.assignment = assignment;
        this.host.hidden = !assignment;
        if (!assignment) return;
        this.title.textContent = assignment.title;
        this.instructions.innerHTML = renderInstructions(assignment.instructions, {withoutTitle: true});
        const points = assignment.checks.reduce((n, c) => n + c.points, 0);
        this.summary.textContent = `${assignment.checks.length} check${assignment.checks.length === 1 ? '' : 's'} ` +
                                   `to try here (${points} point${points === 1 ? '' : 's'}): press Check.`;
        this.results.replaceChildren(...assignment.checks.map((c) => this.row(c, null)));
    }

    busy(text) {
        this.checkButton.disabled = true;
        this.summary.textContent = text;
    }

    idle() {
        this.checkButton.disabled = false;
    }

    // The results of a Check, in the assignment's order of checks.
    showResults(results) {
        this.idle();
        const score = results.reduce((n, r) => n + r.score, 0);
        const points = results.reduce((n, r) => n + r.points, 0);
        const passed = results.filter((r) => r.result === 'equal').length;
        this.summary.textContent = passed === results.length
            ? `Every check passed: ${score} of ${points} points. The teacher grades with the hidden checks too.`
            : `${passed} of ${results.length} checks passed: ${score} of ${points} points.`;
        const check = (name) => this.assignment.checks.find((c) => c.name === name);
        this.results.replaceChildren(...results.map((r) => this.row(check(r.name), r)));
    }

    row(check, result) {
        const item = element('li', 'check' + (result ? ' ' + (result.result === 'equal' ? 'passed' : 'failed') : ''));
        const head = element('div', 'check-head');
        head.append(element('strong', '', check.name), ' ',
                    element('span', 'check-verdict', result ? verdictText(result) : 'not checked yet'), ' ',
                    element('span', 'check-points', result ? `${result.score} / ${check.points} points`
                                                           : `${check.points} point${check.points === 1 ? '' : 's'}`));
        item.append(head);
        // Where it was busy at its time limit, what the checks found, a run near its limit.
        if (result?.fault) item.append(element('p', 'check-note', result.fault));
        if (result?.warning) item.append(element('p', 'check-note check-warning', result.warning));
        if (!result || result.result === 'equal') return item;
        if (result.feedback.length) {
            const list = element('ul', 'check-feedback');
            for (const line of result.feedback) list.append(element('li', '', line));
            item.append(list);
        }
        const pictures = element('div', 'check-pictures');
        pictures.append(figure('expected', check.expected));
        if (result.got) pictures.append(figure('yours', result.got));
        if (result.difference) pictures.append(figure('difference', result.difference));
        item.append(pictures);
        return item;
    }
}
