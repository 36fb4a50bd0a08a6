// A translation table's shape: the German table's namespaces and keys, every text a string.
// The English tables are typed with it, so a key missing or extra in either one does not compile.
export type Shape<T> = { [NS in keyof T]: { [K in keyof T[NS]]: string } };
