/** The value of a two-way section (start at logon, the shortcut), as the store keeps it. */
export type OnOff = 'enabled' | 'disabled';
