// An assignment's instructions, Markdown made into HTML for the page. An
// assignment may come from anyone's link, so its text runs nothing and
// loads nothing: raw HTML is shown as text, an image is shown as its
// description (it would be fetched from wherever it names), and a link
// goes only to a web or mail address, opening in a new tab.
import MarkdownIt from 'markdown-it';

const markdown = new MarkdownIt({html: false, linkify: false, typographer: false});

const SAFE_LINK = /^(https?:|mailto:)/i;
markdown.validateLink = (url) => SAFE_LINK.test(url.trim());

markdown.renderer.rules.image = (tokens, index) => {
    const alt = tokens[index].children ? markdown.renderer.renderInlineAsText(tokens[index].children) : '';
    return `<span class="image-omitted">[image: ${markdown.utils.escapeHtml(alt || 'no description')}]</span>`;
};

const defaultLinkOpen = markdown.renderer.rules.link_open ||
                        ((tokens, index, options, env, self) => self.renderToken(tokens, index, options));
markdown.renderer.rules.link_open = (tokens, index, options, env, self) => {
    tokens[index].attrSet('target', '_blank');
    tokens[index].attrSet('rel', 'noopener noreferrer nofollow');
    return defaultLinkOpen(tokens, index, options, env, self);
};

// The instructions as HTML. The first heading, the assignment's title, is
// left out when `withoutTitle`: the page shows the title on its own.
export function renderInstructions(text, {withoutTitle = false} = {}) {
    const tokens = markdown.parse(String(text), {});
    if (withoutTitle) {
        const open = tokens.findIndex((t) => t.type === 'heading_open');
        if (open >= 0 && tokens[open].tag === 'h1') tokens.splice(open, 3);
    }
    return markdown.renderer.render(tokens, markdown.options, {});
}
