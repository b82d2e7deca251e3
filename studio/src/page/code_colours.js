// The editor's colours for C++: CodeMirror's default colours, with the
// three that are too light to read on the line the cursor is on (type
// names, #include <file> and escapes, invalid text) made darker, so that
// every colour stands out from its background at least 4.5 to 1.
import {HighlightStyle, syntaxHighlighting} from '@codemirror/language';
import {tags} from '@lezer/highlight';

export const codeColours = syntaxHighlighting(HighlightStyle.define([
    {tag: tags.meta, color: '#404740'},
    {tag: tags.link, textDecoration: 'underline'},
    {tag: tags.heading, textDecoration: 'underline', fontWeight: 'bold'},
    {tag: tags.emphasis, fontStyle: 'italic'},
    {tag: tags.strong, fontWeight: 'bold'},
    {tag: tags.strikethrough, textDecoration: 'line-through'},
    {tag: tags.keyword, color: '#708'},
    {tag: [tags.atom, tags.bool, tags.url, tags.contentSeparator, tags.labelName], color: '#219'},
    {tag: [tags.literal, tags.inserted], color: '#164'},
    {tag: [tags.string, tags.deleted], color: '#a11'},
    {tag: [tags.regexp, tags.escape, tags.special(tags.string)], color: '#b03000'},
    {tag: tags.definition(tags.variableName), color: '#00f'},
    {tag: tags.local(tags.variableName), color: '#30a'},
    {tag: [tags.typeName, tags.namespace], color: '#00704a'},
    {tag: tags.className, color: '#167'},
    {tag: [tags.special(tags.variableName), tags.macroName], color: '#256'},
    {tag: tags.definition(tags.propertyName), color: '#00c'},
    {tag: tags.comment, color: '#940'},
    {tag: tags.invalid, color: '#c00000'},
]));
