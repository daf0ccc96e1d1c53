// Stands in for Node's "fs" in the page's build (see vite.config.ts): nothing in the page reads files.
export {};
