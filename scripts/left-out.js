// What the build puts in place of a library module that nothing of the interface reaches.
export default undefined;
