export const pageNames = ['Today', 'My moves', 'Activity', 'Settings'] as const;
export type PageName = (typeof pageNames)[number];
