// Buttons that open a file chooser: each button with data-chooses="ID"
// clicks the hidden file input of that id. (A label around a hidden input
// looks like a button but never takes the keyboard's focus; a button does.)
export function wireFileButtons(root = document) {
    for (const button of root.querySelectorAll('button[data-chooses]')) {
        button.addEventListener('click', () => root.getElementById(button.dataset.chooses)?.click());
    }
}
