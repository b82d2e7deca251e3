// An assignment as it reaches the page: its instructions made into HTML
// that runs nothing and loads nothing, whoever wrote them, and the
// addresses that open it (the file in the address, or a file on the
// studio's own host, never one elsewhere).
import assert from 'node:assert/strict';
import test from 'node:test';
import {assignmentFromAddress, isAssignmentAddress} from '../../studio/src/check/assignment_address.js';
import {renderInstructions} from '../../studio/src/check/instructions.js';

test('instructions keep their Markdown and lose what could run or load', () => {
    const html = renderInstructions('# Traffic light\n\nDraw **a light**: `DOVRA_draw_circle`.\n\n1. one\n2. two\n\n' +
                                    '[the docs](https://example.edu/dovra) and [mail](mailto:t@example.edu)\n');
    assert.match(html, /<h1>Traffic light<\/h1>/);
    assert.match(html, /<strong>a light<\/strong>/);
    assert.match(html, /<code>DOVRA_draw_circle<\/code>/);
    assert.match(html, /<ol>\n<li>one<\/li>/);
    assert.match(html, /<a href="https:\/\/example.edu\/dovra" target="_blank" rel="noopener noreferrer nofollow">/);
    assert.match(html, /href="mailto:t@example.edu"/);
    assert.doesNotMatch(renderInstructions('# Title\n\ntext\n', {withoutTitle: true}), /Title/);

    const hostile = [
        '<script>alert(1)</script>',
        '<img src=x onerror=alert(1)>',
        '<iframe src="https://evil.example/"></iframe>',
        '![a cat](https://evil.example/cat.png)',
        '![](data:image/svg+xml;base64,PHN2Zz48L3N2Zz4=)',
        '[click](javascript:alert(1))',
        '[click](JAVASCRIPT:alert(1))',
        '[click](data:text/html,<script>alert(1)</script>)',
        '[click](vbscript:msgbox)',
        '<a href="javascript:alert(1)">x</a>',
        '<style>body{background:url(https://evil.example/)}</style>',
        '<form action="https://evil.example/"><input></form>',
    ];
    // Every tag of the HTML made is one of these, with these attributes.
    const TAGS = /^\/?(p|a|span|strong|em|code|pre|h[1-6]|ul|ol|li|br|hr|blockquote|table|thead|tbody|tr|th|td|s)$/;
    const ATTRIBUTES = /^(href|target|rel|class|start|style)$/;
    for (const text of hostile) {
        const out = renderInstructions(text);
        for (const [, tag, attributes] of out.matchAll(/<(\/?[\w-]+)([^>]*)>/g)) {
            assert.match(tag, TAGS, `${text} -> ${out}`);
            for (const [, name, value] of attributes.matchAll(/([\w-]+)="([^"]*)"/g)) {
                assert.match(name, ATTRIBUTES, `${text} -> ${out}`);
                if (name === 'href') assert.match(value, /^(https?:|mailto:)/, `${text} -> ${out}`);
                if (name === 'style') assert.match(value, /^text-align:(left|right|center)$/, `${text} -> ${out}`);
            }
        }
    }
    assert.match(renderInstructions('![a cat](https://evil.example/cat.png)'), /\[image: a cat\]/);
    assert.match(renderInstructions('<script>alert(1)</script>'), /&lt;script&gt;/);
});

test('an assignment opens from its address, only from the studio\'s own host', async () => {
    const base = 'https://course.example/studio/index.html';
    const file = new Uint8Array([80, 75, 3, 4, 255, 0, 1]);
    const served = [];
    const fetchFile = async (url) => {
        served.push(url);
        if (url.endsWith('/missing.dovra-assignment')) return new Response('no', {status: 404});
        return new Response(file);
    };
    const inline = '#a=' + Buffer.from(file).toString('base64url');
    assert.ok(isAssignmentAddress(inline) && isAssignmentAddress('#assignment=x') && !isAssignmentAddress('#p=abc'));
    assert.deepEqual(await assignmentFromAddress(inline, base, fetchFile), file);
    assert.deepEqual(await assignmentFromAddress('#assignment=tasks/traffic%20light.dovra-assignment', base, fetchFile), file);
    assert.deepEqual(served, ['https://course.example/studio/tasks/traffic%20light.dovra-assignment']);

    const refused = [
        ['#a=', /cut short or damaged/],
        ['#a=not*base64', /cut short or damaged/],
        ['#assignment=', /own host/],
        ['#assignment=https://evil.example/a.dovra-assignment', /own host/],
        ['#assignment=//evil.example/a.dovra-assignment', /own host/],
        ['#assignment=javascript:alert(1)', /own host/],
        ['#assignment=%E0%A4%A', /damaged/],
        ['#assignment=missing.dovra-assignment', /could not be read \(the host says 404\)/],
    ];
    for (const [hash, said] of refused) {
        await assert.rejects(assignmentFromAddress(hash, base, fetchFile), (e) => said.test(e.message) && !e.message.includes('\n'), hash);
    }
    assert.equal(served.length, 2, 'nothing fetched from elsewhere');
});
