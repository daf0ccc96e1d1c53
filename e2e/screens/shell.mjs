export const screens = [{ name: 'library-empty', async setup() {} }];
