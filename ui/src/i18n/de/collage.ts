// German texts: collage.
export const collage = {
  collage: {},
};
